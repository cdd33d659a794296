#pragma once

#include "platform/Affine2.h"
#include "platform/Color.h"
#include "platform/FontCache.h"
#include "platform/SpriteCache.h"
#include "platform/UiLayout.h"

#include <SDL2/SDL.h>
#include <memory>
#include <vector>

namespace engine {

class Assets;
class Component;
class Engine;
class GameObject;
class Image;
class Joystick;
class LineRenderer;
class ParticleSystem;
class SpriteRenderer;
class Text;

/// Draws a frame on an SDL renderer: the world through the main camera (sprites, lines and particles
/// sorted by order, then hierarchy), then every canvas in hierarchy order. Sprites that share a
/// texture go out in one batch; vertex lists keep their memory from frame to frame.
class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the engine's scene for a target of `width` x `height` pixels; `ui` is laid out already.
    void draw(Engine& engine, const UiLayout& ui, int width, int height);

    /// Draw calls of the last frame (for tests of batching).
    int drawCalls() const { return drawCalls_; }

private:
    enum class Kind { Sprite, Line, Particles };
    struct Item {
        int order;
        int seq;
        Kind kind;
        Component* component;
        Affine2 world;
    };

    void collect(GameObject& object, const Affine2& parent);
    void drawSprite(SpriteRenderer& s, const Affine2& world);
    void drawLine(LineRenderer& line);
    void drawParticles(ParticleSystem& ps);
    void drawNode(const UiLayout::Node& node);
    void drawImage(const UiLayout::Node& node, Color tint);
    void drawJoystick(const UiLayout::Node& node);
    void drawText(const UiLayout::Node& node);
    /// A textured (or, with no texture, plain) quad given by its four screen corners, clockwise from
    /// the top left.
    void quad(SDL_Texture* texture, const Vec2 (&corners)[4], Color color, bool batch = false);
    void flush();
    Vec2 worldToScreen(Vec2 p) const { return toScreen_.apply(p); }

    SDL_Renderer* r_;
    std::shared_ptr<int> alive_;
    SpriteCache sprites_;
    FontCache fonts_;
    Assets* assets_ = nullptr;
    std::vector<Item> items_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<float> lengths_;
    SDL_Texture* batchTexture_ = nullptr;
    Affine2 toScreen_;
    int width_ = 0, height_ = 0;
    int seq_ = 0;
    int drawCalls_ = 0;
};

} // namespace engine

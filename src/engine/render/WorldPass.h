#pragma once

#include "engine/core/Affine2.h"
#include "engine/core/Color.h"
#include "engine/render/DrawTable.h"
#include "engine/render/RenderBackend.h"

#include <vector>

namespace engine {

class Component;
class Engine;
class GameObject;
class Interpolation;

/// Draws the world through the main camera: the view is 2 * orthographicSize world units high,
/// centred on the camera, y up. Every enabled component of a kind that registered a drawing (add)
/// on an active object outside the canvases is drawn by its own draw function, by order, then in
/// hierarchy order, where the Interpolation puts its object between physics steps. A new kind of
/// drawable registers beside its class and needs no edit here.
class WorldPass {
public:
    /// A draw function: draws `component`, whose object's world transform (as drawn) is `world`.
    using DrawFn = void (*)(Component& component, const Affine2& world, WorldPass& pass);
    /// How one kind of drawable is drawn: its place among the others (higher orders draw on top) and
    /// its draw function.
    struct Drawing {
        int (*order)(const Component& component);
        DrawFn draw;
    };
    /// Registers how components of class T are drawn, at start-up (from T's own source file):
    /// `Order` gives a component's order, `Draw` draws it.
    template <class T, int (*Order)(const T&), void (*Draw)(T&, const Affine2&, WorldPass&)>
    static bool add() {
        return Table::add(T::staticType(),
                          {[](const Component& c) { return Order(static_cast<const T&>(c)); },
                           [](Component& c, const Affine2& world, WorldPass& pass) {
                               Draw(static_cast<T&>(c), world, pass);
                           }});
    }

    /// The order of a drawable with a `sortingOrder` field (sprites, lines, particles).
    template <class T> static int sortingOrder(const T& drawable) { return drawable.sortingOrder; }

    WorldPass(RenderBackend& backend, Interpolation& motion);

    /// Clears the target with the camera's background and draws the engine's world on it.
    void draw(Engine& engine);

    /// For the draw functions: the back end to draw with, where the world is drawn between its physics
    /// states, and world units to screen pixels (y down).
    RenderBackend& backend() { return backend_; }
    Interpolation& motion() { return motion_; }
    const Affine2& toScreen() const { return toScreen_; }
    Vec2 toScreen(Vec2 world) const { return toScreen_.apply(world); }
    /// The colour `t` of the way from `from` to `to` (a line along its length, a particle over its life).
    static Color blend(Color from, Color to, float t);

private:
    using Table = DrawTable<WorldPass, Drawing>;
    struct Item {
        int order;
        int seq;
        DrawFn draw;
        Component* component;
        Affine2 world;
    };
    void collect(GameObject& object, const Affine2& parent);

    RenderBackend& backend_;
    Interpolation& motion_;
    std::vector<Item> items_;
    Affine2 toScreen_;
    int seq_ = 0;
};

} // namespace engine

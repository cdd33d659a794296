#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>

namespace engine {

struct TextTexture;

/// A user-interface text label (DejaVu Sans) filling its layout rectangle; "\n" breaks lines.
class Text final : public Component {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    /// Reference-canvas pixels.
    int fontSize = 48;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    /// "left", "center" or "right".
    std::string alignment = "center";
    bool bold = false;

    /// Renderer bookkeeping (the label's rendered texture); not for game code and never copied.
    struct Cache {
        std::shared_ptr<TextTexture> texture;
        Cache() = default;
        Cache(const Cache&) {}
        Cache& operator=(const Cache&) { return *this; }
    } cache;
};

} // namespace engine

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
    /// Reference-canvas pixels; scene data may give 1 to 1024.
    int fontSize = 48;
    /// Whether a text too wide or too tall for the rectangle is drawn smaller, down to `minFontSize`,
    /// instead of spilling out. For labels whose text changes while the game runs (scores, prices).
    bool bestFit = false;
    /// The smallest size best fit goes down to, reference-canvas pixels.
    int minFontSize = 20;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    /// "left", "center" or "right".
    std::string alignment = "center";
    bool bold = false;

    /// Renderer bookkeeping (the label's rendered texture); not for game code and never copied.
    struct Cache {
        std::shared_ptr<TextTexture> texture;
        /// The last best-fit size, and what it was worked out for (text, size, weight, rectangle, scale).
        float fitSize = 0.0f;
        std::string fitText;
        int fitFontSize = 0;
        bool fitBold = false;
        float fitWidth = 0.0f, fitHeight = 0.0f, fitScale = 0.0f;
        Cache() = default;
        Cache(const Cache&) {}
        Cache& operator=(const Cache&) { return *this; }
    } cache;
};

} // namespace engine

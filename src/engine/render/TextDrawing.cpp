/*
 * Draws text labels, each from one texture cached on the label. Registration at start-up hands the
 * draw function to the UI pass, which calls it per node. That function settles a font size,
 * measuring for a smaller one if the label is best-fit, then renders a new texture only when the
 * cached one no longer matches, and places it as a quad. Sizes are in reference pixels until
 * multiplied by the node's vertical scale.
 */
#include "engine/render/TextDrawing.h"

#include "engine/render/UiPass.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTexture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace engine {

namespace {

[[maybe_unused]] const bool drawn = UiPass::add<Text, &TextDrawing::draw>(UiPass::kLabel);

} // namespace

// Measures the text at the current size and shrinks by the worse of the width and height
// overflows, at most four times. In a 200 wide rectangle, size 40 measuring 250 gives ratio 0.8,
// so 32 is tried next.
float TextDrawing::fittedFontSize(Text& text, const UiLayout::Node& n, FontCache& fonts) {
    const Affine2& m = n.toScreen;
    float scale = m.scaleY();
    float width = n.rectMax.x - n.rectMin.x, height = n.rectMax.y - n.rectMin.y;
    Text::Cache& c = text.cache;
    // What the size was worked out for, and what it is wanted for now.
    auto workedOutFor = std::tie(c.fitText, c.fitFontSize, c.fitBold, c.fitWidth, c.fitHeight, c.fitScale);
    auto wantedFor = std::tie(text.text, text.fontSize, text.bold, width, height, scale);
    // A fitSize of zero means nothing has been worked out yet, so matching keys alone are not
    // enough.
    if (c.fitSize > 0.0f && workedOutFor == wantedFor) return c.fitSize;
    float size = static_cast<float>(text.fontSize);
    const float smallest = static_cast<float>(std::min(text.minFontSize, text.fontSize));
    // Glyphs do not shrink exactly in proportion (hinting), so measure again at the size found.
    for (int tries = 0; tries < 4; ++tries) {
        int pixels = static_cast<int>(std::lround(size * scale));
        TTF_Font* font = pixels >= 1 ? fonts.get(text.bold, pixels) : nullptr;
        if (!font) break;
        int w = 0, lines = 0;
        std::size_t start = 0;
        // The `<=` counts the empty line after a trailing newline, and gives empty text one line.
        while (start <= text.text.size()) {
            std::size_t end = text.text.find('\n', start);
            if (end == std::string::npos) end = text.text.size();
            std::string line = text.text.substr(start, end - start);
            int lw = 0, lh = 0;
            if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &lw, &lh) == 0) w = std::max(w, lw);
            ++lines;
            start = end + 1;
        }
        int h = (lines - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
        float k = size / static_cast<float>(pixels);
        float wRef = static_cast<float>(w) * k, hRef = static_cast<float>(h) * k;
        if (wRef <= width && hRef <= height) break;
        float ratio = std::min(wRef > width ? width / wRef : 1.0f, hRef > height ? height / hRef : 1.0f);
        float next = std::max(smallest, std::floor(size * ratio));
        // Reached when the size is already the smallest: the step below it then fails the next
        // test and ends the loop.
        if (next >= size) next = size - 1.0f;
        if (next < smallest) break;
        size = next;
    }
    c.fitSize = size;
    // The tuple holds references, so this assignment writes the new keys into the label's cache.
    workedOutFor = wantedFor;
    return size;
}

void TextDrawing::draw(Text& text, const UiLayout::Node& n, UiPass& pass) {
    RenderBackend& b = pass.backend();
    if (!text.enabled() || text.text.empty() || text.color.a <= 0.0f || text.fontSize <= 0 || b.dry()) return;
    const Affine2& m = n.toScreen;
    int align = text.alignment == "left" ? 0 : text.alignment == "right" ? 2 : 1;
    float size = text.bestFit ? fittedFontSize(text, n, b.fonts()) : static_cast<float>(text.fontSize);
    float want = size * m.scaleY();
    // Also keeps the rounded pixel size at 1 or more, which the division by cache->pixels below
    // relies on.
    if (want < 1.0f) return;
    auto& cache = text.cache.texture;
    // On a GPU the label is rendered white and tinted when drawn, so a colour change costs nothing.
    // SDL's software renderer blends a tinted or scaled copy several times slower than a plain one:
    // there the label is rendered in its colour at the size drawn.
    SDL_Color ink = b.copies() ? RenderBackend::bytes(text.color) : SDL_Color{255, 255, 255, 255};
    // Rendered opaque; the label's alpha is applied when the quad is drawn, so a fade reuses the
    // texture.
    ink.a = 255;
    const Uint32 inkKey = RenderBackend::rgbOf(ink);
    const int exactPixels = static_cast<int>(std::lround(want));
    // A texture belongs to the renderer that made it, so one from an earlier renderer is not
    // reused. When tinting at draw time, a texture made at 40 pixels serves wanted sizes from 32
    // to 50.
    bool reuse = cache && !cache->renderer.expired() && cache->renderer.lock() == b.alive() &&
                 cache->text == text.text && cache->bold == text.bold && cache->align == align &&
                 cache->ink == inkKey &&
                 (b.copies() ? cache->pixels == exactPixels
                             : cache->pixels >= want * 0.8f && cache->pixels <= want * 1.25f);
    if (!reuse) {
        int pixels = static_cast<int>(std::lround(want));
        TTF_Font* font = b.fonts().get(text.bold, pixels);
        if (!font) return;
        // Alignment is state kept on the font, so it is set before each render.
        TTF_SetFontWrappedAlign(font, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_CENTER);
        // A wrap width of 0 breaks lines only at newlines.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), ink, 0);
        if (!s) return;
        auto made = std::make_shared<TextTexture>();
        made->texture = b.textureOf(s);
        made->w = s->w;
        made->h = s->h;
        SDL_FreeSurface(s);
        if (!made->texture) return;
        SDL_SetTextureBlendMode(made->texture, SDL_BLENDMODE_BLEND);
        made->text = text.text;
        made->pixels = pixels;
        made->bold = text.bold;
        made->align = align;
        made->ink = inkKey;
        made->renderer = b.alive();
        cache = std::move(made);
    }
    // The texture's size in the label's own reference pixels.
    float k = size / static_cast<float>(cache->pixels);
    float w = cache->w * k, h = cache->h * k;
    Vec2 lo = n.rectMin, hi = n.rectMax;
    float x0 = align == 0 ? lo.x : align == 2 ? hi.x - w : 0.5f * (lo.x + hi.x) - 0.5f * w;
    // The y axis points up, so this is the top edge of the vertically centred text.
    float y1 = 0.5f * (lo.y + hi.y) + 0.5f * h;
    Vec2 corners[4];
    UiPass::corners(m, {x0, y1 - h}, {x0 + w, y1}, corners);
    Color tint = text.color;
    // The ink already holds the colour; tinting again would multiply it twice.
    if (b.copies()) tint = {1, 1, 1, text.color.a};
    b.quad(cache->texture, corners, tint);
    pass.noteText(n, corners, size);
}

} // namespace engine

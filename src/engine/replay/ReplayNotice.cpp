/*
 * Wraps a message into short lines and builds the objects that show it: a root with the canvas, a
 * dark band under it and a label in the band. The constructor does all the building, and the
 * destructor takes it down through the root alone.
 */
#include "engine/replay/ReplayNotice.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
/// The message in lines of about 30 characters, broken between words: a phone's width at a size a
/// player reads at a glance.
std::string wrapped(const std::string& message) {
    constexpr std::size_t kLine = 30;
    std::string out, line, word;
    const auto flushWord = [&] {
        if (word.empty()) return;
        // The 1 is the joining space: 24 characters and a 5-letter word make exactly 30 and stay
        // together, a 6-letter word starts a new line. A word over 30 is never split.
        if (!line.empty() && line.size() + 1 + word.size() > kLine) {
            out += (out.empty() ? "" : "\n") + line;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : message) {
        if (c == ' ' || c == '\n')
            flushWord();
        else
            word += c;
    }
    // The last word has no space after it to flush it.
    flushWord();
    if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
    return out;
}
} // namespace

ReplayNotice::ReplayNotice(Engine& engine, const std::string& message) : engine_(engine) {
    GameObject* root = engine.createObject("ReplayNotice");
    // ReplayService tells this kept root from the game's own by its Canvas, which must sit on the
    // root itself.
    engine.keepAcrossLoads(root);
    root_ = root;
    // Above the replay's controls, below an ad.
    root->addComponent<Canvas>()->sortingOrder = 29500;
    GameObject* band = engine.createObject("Band", root);
    auto* rl = band->addComponent<RectLayout>();
    rl->pivot = {0.5f, 1.0f};
    rl->anchorMin = {0.5f, 1.0f};
    rl->anchorMax = {0.5f, 1.0f};
    rl->anchoredPosition = {0.0f, -520.0f};
    rl->sizeDelta = {940.0f, 250.0f};
    auto* image = band->addComponent<Image>();
    image->color = {0.118f, 0.118f, 0.133f, 0.9f};
    image->raycastTarget = false;
    GameObject* label = engine.createObject("Label", band);
    auto* lrl = label->addComponent<RectLayout>();
    lrl->anchorMin = {0.0f, 0.0f};
    lrl->anchorMax = {1.0f, 1.0f};
    lrl->sizeDelta = {-70.0f, -40.0f};
    auto* text = label->addComponent<Text>();
    text->text = wrapped(message);
    text->fontSize = 46;
    text->bestFit = true;
    text->bold = true;
    text->color = {1.0f, 1.0f, 1.0f, 1.0f};
}

ReplayNotice::~ReplayNotice() {
    // ReplayService::backToMenu() destroys every kept root, so this one may go before the notice
    // does.
    if (GameObject* root = root_.get()) {
        root->setActive(false);
        engine_.destroy(root);
    }
}

} // namespace engine

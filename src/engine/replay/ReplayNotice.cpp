#include "engine/replay/ReplayNotice.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

namespace engine {

ReplayNotice::ReplayNotice(Engine& engine, const std::string& message) : engine_(engine) {
    GameObject* root = engine.createObject("ReplayNotice");
    engine.keepAcrossLoads(root);
    root_ = root;
    // Above the replay's controls, below an ad.
    root->addComponent<Canvas>()->sortingOrder = 29500;
    GameObject* band = engine.createObject("Band", root);
    auto* rl = band->addComponent<RectLayout>();
    rl->anchorMin = {0.0f, 1.0f};
    rl->anchorMax = {1.0f, 1.0f};
    rl->pivot = {0.5f, 1.0f};
    rl->anchoredPosition = {0.0f, -300.0f};
    rl->sizeDelta = {-80.0f, 260.0f};
    auto* image = band->addComponent<Image>();
    image->color = {0.0f, 0.0f, 0.0f, 0.78f};
    image->raycastTarget = false;
    GameObject* label = engine.createObject("Label", band);
    auto* lrl = label->addComponent<RectLayout>();
    lrl->anchorMin = {0.0f, 0.0f};
    lrl->anchorMax = {1.0f, 1.0f};
    lrl->sizeDelta = {-60.0f, -40.0f};
    auto* text = label->addComponent<Text>();
    text->text = message;
    text->fontSize = 48;
    text->bestFit = true;
    text->bold = true;
    text->color = {1.0f, 1.0f, 1.0f, 1.0f};
}

ReplayNotice::~ReplayNotice() {
    if (GameObject* root = root_.get()) {
        root->setActive(false);
        engine_.destroy(root);
    }
}

} // namespace engine

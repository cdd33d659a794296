#include "engine/ads/AdOverlay.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr Color kBackdrop{0.055f, 0.063f, 0.086f, 1.0f};
constexpr Color kCard{0.141f, 0.361f, 0.784f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kSoftWhite{0.85f, 0.88f, 0.94f, 1.0f};
constexpr Color kDim{0.62f, 0.66f, 0.74f, 1.0f};
constexpr Color kTrack{1.0f, 1.0f, 1.0f, 0.16f};
constexpr Color kFill{1.0f, 0.824f, 0.247f, 1.0f};
constexpr Color kCloseFace{0.93f, 0.93f, 0.95f, 1.0f};
constexpr Color kCloseText{0.13f, 0.14f, 0.18f, 1.0f};

constexpr float kCardWidth = 920.0f;
constexpr float kBarHeight = 28.0f;

struct Place {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 position;
    Vec2 size{100.0f, 100.0f};
    Vec2 pivot{0.5f, 0.5f};
};

/// A rectangle of `size` whose centre sits `position` from the parent's centre.
Place centred(Vec2 position, Vec2 size) {
    Place p;
    p.position = position;
    p.size = size;
    return p;
}

/// A rectangle hung from a point of the parent's edge: `edge` is both anchor and pivot.
Place from(Vec2 edge, Vec2 position, Vec2 size) {
    Place p{edge, edge, position, size, edge};
    return p;
}

/// The parent's whole rectangle.
Place filling() {
    return {{0.0f, 0.0f}, {1.0f, 1.0f}, {}, {0.0f, 0.0f}, {0.5f, 0.5f}};
}

GameObject* node(Engine& e, GameObject* parent, const char* name, const Place& p) {
    GameObject* go = e.createObject(name, parent);
    auto* rl = go->addComponent<RectLayout>();
    rl->anchorMin = p.anchorMin;
    rl->anchorMax = p.anchorMax;
    rl->anchoredPosition = p.position;
    rl->sizeDelta = p.size;
    rl->pivot = p.pivot;
    return go;
}

Image* image(GameObject* go, Color color, bool catchesPointer = false) {
    auto* img = go->addComponent<Image>();
    img->color = color;
    img->raycastTarget = catchesPointer;
    return img;
}

Text* text(GameObject* go, const std::string& s, int size, Color color, bool bold = false) {
    auto* t = go->addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}

} // namespace

AdOverlay::AdOverlay(Engine& engine, const std::string& placement, bool rewarded, bool testMode,
                     float seconds, std::function<void()> onClose)
    : engine_(engine), rewarded_(rewarded), total_(seconds) {
    GameObject* root = engine.createObject("AdOverlay");
    engine.keepAcrossLoads(root);
    root_ = root;
    root->addComponent<Canvas>()->sortingOrder = kSortingOrder;

    // Opaque, as a full-screen ad is; it also catches every press meant for the game beneath.
    image(node(engine, root, "Backdrop", filling()), kBackdrop, true);

    text(node(engine, root, "Title", from({0.5f, 1.0f}, {0.0f, -110.0f}, {1000.0f, 110.0f})), "Advertisement",
         76, kWhite, true);

    GameObject* card =
        node(engine, root, "Card", centred({0.0f, 260.0f}, {kCardWidth, kCardWidth * 9.0f / 16.0f}));
    image(card, kCard);
    text(node(engine, card, "Headline", centred({0.0f, 60.0f}, {860.0f, 120.0f})), "Placeholder ad", 84,
         kWhite, true);
    text(node(engine, card, "Placement", centred({0.0f, -70.0f}, {860.0f, 80.0f})),
         "placement \"" + placement + "\"", 44, kSoftWhite);
    GameObject* badge = node(engine, card, "Badge", from({0.0f, 1.0f}, {24.0f, -24.0f}, {96.0f, 56.0f}));
    image(badge, kFill);
    text(node(engine, badge, "Label", filling()), "AD", 36, kCloseText, true);

    GameObject* track = node(engine, root, "Progress", centred({0.0f, -80.0f}, {kCardWidth, kBarHeight}));
    image(track, kTrack);
    // Grows from the left edge as the ad plays.
    GameObject* fill =
        node(engine, track, "Fill", {{0.0f, 0.0f}, {0.0f, 1.0f}, {}, {0.0f, 0.0f}, {0.0f, 0.5f}});
    image(fill, kFill);
    progress_ = fill->getComponent<RectLayout>();

    countdown_ =
        text(node(engine, root, "Countdown", centred({0.0f, -190.0f}, {1000.0f, 90.0f})), "", 56, kWhite);
    if (testMode)
        text(node(engine, root, "TestMode", centred({0.0f, -290.0f}, {1000.0f, 70.0f})),
             "Test mode: no real advertiser", 38, kDim);

    GameObject* close = node(engine, root, "Close", from({0.5f, 0.0f}, {0.0f, 150.0f}, {880.0f, 160.0f}));
    image(close, kCloseFace, true);
    auto* closeButton = close->addComponent<Button>();
    closeButton->addListener(std::move(onClose));
    // Above everything, so the keys reach the ad's one button and nothing of the game beneath.
    auto* scope = root->addComponent<FocusScope>();
    scope->firstSelected = closeButton;
    scope->cancelButton = closeButton;
    // Closing a rewarded video early forfeits the reward, and the player is told so before pressing.
    text(node(engine, close, "Label", filling()), rewarded ? "Close and give up the reward" : "Close", 48,
         kCloseText, true);

    setRemaining(seconds);
}

AdOverlay::~AdOverlay() {
    if (GameObject* root = root_.get()) {
        root->setActive(false);
        engine_.destroy(root);
    }
}

void AdOverlay::setRemaining(float seconds) {
    seconds = std::clamp(seconds, 0.0f, total_);
    // Whole seconds rounded up, so the count never shows 0 while the ad still plays.
    int whole = static_cast<int>(std::ceil(seconds));
    std::string unit = whole == 1 ? " second" : " seconds";
    if (Text* t = countdown_.get())
        t->text = (rewarded_ ? "Reward in " : "Ad ends in ") + std::to_string(whole) + unit;
    if (RectLayout* bar = progress_.get()) {
        float done = total_ > 0.0f ? 1.0f - seconds / total_ : 1.0f;
        bar->sizeDelta = {kCardWidth * done, 0.0f};
    }
}

} // namespace engine

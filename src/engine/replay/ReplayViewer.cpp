/*
 * Builds a strip of playback controls along the bottom of the screen and turns the player's own
 * input into commands. The constructor lays the objects out once and keeps references to those
 * that change. handle() then maps keys and the pointer to a Command, and the caller has to carry
 * it out. show() writes the position and speed it is given into the labels and the bar. Hit tests
 * do not ask the laid-out objects where they are, so the constants below have to describe both.
 */
#include "engine/replay/ReplayViewer.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

constexpr Color kStrip{0.0f, 0.0f, 0.0f, 0.62f};
constexpr Color kFace{1.0f, 1.0f, 1.0f, 0.16f};
constexpr Color kTrack{1.0f, 1.0f, 1.0f, 0.25f};
constexpr Color kFill{1.0f, 0.824f, 0.247f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The strip's geometry in reference pixels (1080 x 1920 canvas), measured from its bottom edge; hit
// tests use the same numbers.
constexpr float kStripHeight = 250.0f;
constexpr float kButtonWidth = 200.0f;
constexpr float kButtonHeight = 150.0f;
constexpr float kButtonInset = 30.0f;
// The middle of the buttons: at 150 high they cover 50 to 200 of the strip's 250.
constexpr float kButtonY = 125.0f;
// 30 + 200 + 40 = 270, so on a canvas 1080 wide the track runs from 270 to 810, with 40 clear
// beside each button.
constexpr float kTrackInset = kButtonInset + kButtonWidth + 40.0f;
constexpr float kTrackY = 85.0f;
constexpr float kTrackHeight = 26.0f;
constexpr float kTimeY = 170.0f;

GameObject* node(Engine& e, GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                 Vec2 position, Vec2 size) {
    GameObject* go = e.createObject(name, parent);
    auto* rl = go->addComponent<RectLayout>();
    rl->anchorMin = anchorMin;
    rl->anchorMax = anchorMax;
    rl->pivot = pivot;
    rl->anchoredPosition = position;
    rl->sizeDelta = size;
    return go;
}

Image* image(GameObject* go, Color color) {
    auto* img = go->addComponent<Image>();
    img->color = color;
    // The game beneath gets the replayed pointer, whatever is drawn over it.
    img->raycastTarget = false;
    return img;
}

Text* text(GameObject* go, const std::string& s, int size) {
    auto* t = go->addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = kWhite;
    t->bold = true;
    t->bestFit = true;
    return t;
}

std::string clock(double seconds) {
    const long s = static_cast<long>(std::max(0.0, seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

} // namespace

ReplayViewer::ReplayViewer(Engine& engine) : engine_(engine) {
    GameObject* root = engine.createObject("ReplayViewer");
    // Without this the strip would go away with the old scene whenever the replay loads another.
    engine.keepAcrossLoads(root);
    root_ = root;
    root->addComponent<Canvas>()->sortingOrder = kSortingOrder;

    // Anchored to both bottom corners, so the width comes from the canvas and the zero width here
    // adds nothing to it.
    GameObject* strip = node(engine, root, "Strip", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f},
                             {0.0f, kStripHeight});
    image(strip, kStrip);

    GameObject* back = node(engine, strip, "Back", {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f},
                            {kButtonInset, kButtonY}, {kButtonWidth, kButtonHeight});
    image(back, kFace);
    text(node(engine, back, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {}, {-24.0f, 0.0f}), "Back",
         52);
    back_ = back;

    GameObject* speed = node(engine, strip, "Speed", {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f},
                             {-kButtonInset, kButtonY}, {kButtonWidth, kButtonHeight});
    image(speed, kFace);
    speed_ = text(node(engine, speed, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {}, {-24.0f, 0.0f}),
                  "1\u00d7", 64);

    // Stretched like the strip, with the negative width taking kTrackInset off both ends; hit()
    // works out the same two ends.
    GameObject* track = node(engine, strip, "Track", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f},
                             {0.0f, kTrackY}, {-2.0f * kTrackInset, kTrackHeight});
    image(track, kTrack);
    // Grows from the track's left end as the replay goes on.
    GameObject* fill =
        node(engine, track, "Fill", {0.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    image(fill, kFill);
    // show() moves this rectangle's right anchor to set how much of the track is filled.
    fill_ = fill->getComponent<RectLayout>();

    time_ = text(node(engine, strip, "Time", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, kTimeY},
                      {-2.0f * kTrackInset, 70.0f}),
                 "Replay", 44);
}

ReplayViewer::~ReplayViewer() {
    // The reference may have come up empty by now, and then there is nothing to take down.
    if (GameObject* root = root_.get()) {
        root->setActive(false);
        engine_.destroy(root);
    }
}

// Writes `at` for a Seek result and leaves it alone for the others.
ReplayViewer::Command::Kind ReplayViewer::hit(const Input& real, Vec2 p, float* at) const {
    // A size of zero, as a window may report, would otherwise lead to a scale that cannot be
    // divided by.
    const int w = std::max(1, real.screenWidth()), h = std::max(1, real.screenHeight());
    // A default Canvas scales as the strip's own does, since the constructor changes nothing but
    // its sorting order. Any scaling setting given to that one has to be given to this one too.
    const Canvas probe;
    const float s = probe.scaleFor(w, h);
    // The point in reference pixels: x from the canvas's left edge, y up from its bottom edge.
    const float width = static_cast<float>(w) / s;
    const float x = p.x / s;
    // Pointer y runs down from the top, so it is flipped: at a scale of 1 on a screen 1920 high, y
    // = 1795 becomes 125, the middle of the buttons.
    const float y = (static_cast<float>(h) - p.y) / s;
    if (y < 0.0f || y > kStripHeight) return Command::Kind::None;
    const float halfButton = kButtonHeight * 0.5f;
    const bool buttonRow = y >= kButtonY - halfButton && y <= kButtonY + halfButton;
    if (buttonRow && x >= kButtonInset && x <= kButtonInset + kButtonWidth) return Command::Kind::Back;
    if (buttonRow && x >= width - kButtonInset - kButtonWidth && x <= width - kButtonInset)
        return Command::Kind::Speed;
    // The whole strip between the buttons is the bar, so a finger need not find the thin track.
    const float from = kTrackInset, to = width - kTrackInset;
    // Reaches 20 past each end, which makes the very start and end easy to hit and still stops
    // short of the buttons (250 against 230). With ends at 270 and 810, x = 540 gives 0.5 and x =
    // 255 is clamped to 0. A canvas too narrow for a track fails the first test, which also keeps
    // the division below from dividing by zero.
    if (to > from && x >= from - 20.0f && x <= to + 20.0f) {
        *at = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
        return Command::Kind::Seek;
    }
    return Command::Kind::None;
}

// Gives at most one command per call. Keys come first and return at once, so in such a frame the
// pointer is not looked at and pressed_ stays as it was.
ReplayViewer::Command ReplayViewer::handle(const Input& real, double seconds, double total) {
    Command c;
    if (real.keyDown("Escape") || real.keyDown("Gamepad B") || real.keyDown("AC Back")) {
        c.kind = Command::Kind::Back;
        return c;
    }
    if (real.keyDown("Space") || real.keyDown("Gamepad Y")) {
        c.kind = Command::Kind::Speed;
        return c;
    }
    if ((real.keyDown("Right") || real.keyDown("Gamepad Right")) && total > 0.0) {
        c.kind = Command::Kind::Seek;
        // Ten seconds on as a share of the run: at 50 of 120 seconds this is 60 / 120 = 0.5. Near
        // the end it stops at 1.
        c.at = static_cast<float>(std::min(1.0, (seconds + 10.0) / total));
        return c;
    }
    float at = 0.0f;
    // Looked at before the release, so a tap that goes down and up within one frame still counts.
    if (real.pointerDown()) pressed_ = hit(real, real.pointerPosition(), &at);
    if (real.pointerUp()) {
        // A control acts on the release inside it, as a button does.
        const Command::Kind released = hit(real, real.pointerPosition(), &at);
        // Sliding from one control to another does nothing, while sliding along the bar seeks to
        // where the finger lifts, because `at` was measured again on release.
        if (released == pressed_ && released != Command::Kind::None) {
            c.kind = released;
            c.at = at;
        }
        pressed_ = Command::Kind::None;
    }
    return c;
}

void ReplayViewer::show(double seconds, double total, int speed, bool skipping) {
    const std::string t =
        skipping ? "Going to " + clock(seconds) + " \u2026" : clock(seconds) + " / " + clock(total);
    // Texts are written just when they differ from the last one shown; as clock() drops fractions,
    // the time changes about once a second rather than at every call.
    if (Text* label = time_.get(); label && t != shownTime_) {
        label->text = t;
        shownTime_ = t;
    }
    // shownSpeed_ starts at 0, so the first real speed is written.
    if (Text* label = speed_.get(); label && speed != shownSpeed_) {
        label->text = std::to_string(speed) + "\u00d7";
        shownSpeed_ = speed;
    }
    if (RectLayout* bar = fill_.get()) {
        // A run of no length shows an empty bar instead of dividing by zero; 30 of 120 seconds
        // fills a quarter.
        const float done = total > 0.0 ? static_cast<float>(std::clamp(seconds / total, 0.0, 1.0)) : 0.0f;
        // The fill's width follows the track's, whatever the screen's width.
        bar->anchorMax = {done, 1.0f};
    }
}

} // namespace engine

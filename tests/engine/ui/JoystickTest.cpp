/*
 * Feeds pointer drags, keys and a scripted stick to an on-screen joystick and checks the direction
 * it reports, then checks in screenshots that its knob stays inside the base. A watcher component
 * in the scene stores the direction under the frame number, and play runs the program with a
 * script and returns that map. A script line that begins with 3 is therefore checked through v[3],
 * in the same frame. The screenshot test runs the program itself and looks at pixels instead.
 */
#include "engine/ui/Joystick.h"
#include "engine/scene/Engine.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <utility>

using testsupport::runGame;
using testsupport::TempDir;

/// Writes down the joystick's values in every frame, as a driving component would read them.
class StickWatcher final : public engine::Component {
    ENGINE_COMPONENT(StickWatcher)
public:
    engine::Ref<engine::Joystick> joystick;
    // Set from the scene text, which play edits when a test asks for a disabled joystick.
    bool disableIt = false;
    static std::map<long, engine::Vec2>& seen() {
        static std::map<long, engine::Vec2> values;
        return values;
    }
    // Disabling comes before reading, so the value stored for a frame is already that of a
    // disabled joystick.
    void OnFrame() override {
        if (disableIt) joystick->setEnabled(false);
        seen()[engine().time().frameCount()] = joystick->direction();
    }
};

ENGINE_REGISTER_COMPONENT(StickWatcher)

void StickWatcher::describe(engine::TypeBuilder<StickWatcher>& t) {
    t.field<&StickWatcher::joystick>("joystick").field<&StickWatcher::disableIt>("disableIt");
}

namespace {

/// The joystick fixture: a 400-pixel base at the canvas centre, which on a 540 x 960 screen is a
/// 100-pixel radius around (270, 480); its knob is half as wide, so the knob's centre travels 50 pixels.
std::map<long, engine::Vec2> play(const std::string& script, bool disabled = false) {
    StickWatcher::seen().clear();
    TempDir dir;
    std::string scene = testsupport::readFile(testsupport::fixtures() / "frontend/scenes/Joystick.json");
    // Adds the flag right behind the watcher's type name. The 15 is the length of the text being
    // replaced: 12 letters, two quotes and the comma. The fixture must keep that exact spelling,
    // because replace throws when find comes back empty-handed.
    if (disabled)
        scene.replace(scene.find("\"StickWatcher\","), 15, "\"StickWatcher\", \"disableIt\": true,");
    // The temporary folder is the only asset folder given to the run, so the program loads this
    // copy and the fixture stays as it is.
    dir.write("scenes/Joystick.json", scene);
    auto file = dir.write("s.txt", script);
    EXPECT_EQ(runGame({"--headless", "--assets", dir.path().string(), "--scene", "Joystick", "--frames", "8",
                       "--prefs", "", "--script", file.string()}),
              0);
    return StickWatcher::seen();
}

// On a travel of 50 pixels the tolerance of 0.02 is one pixel.
void expectNear(engine::Vec2 got, engine::Vec2 want, const char* why) {
    EXPECT_NEAR(got.x, want.x, 0.02f) << why;
    EXPECT_NEAR(got.y, want.y, 0.02f) << why;
}

} // namespace

TEST(Joystick, DragGivesTheKnobOffsetOverItsTravelClampedToOne) {
    // The offset from (270, 480) is divided by 50 and y is flipped. Moving to (340, 410) gives
    // (1.4, 1.4), which is longer than 1 and is cut to length 1 in the same direction, about
    // (0.707, 0.707). Clamping each axis alone would give (1, 1).
    auto v = play("2 down 270 480\n3 move 295 480\n4 move 270 380\n5 move 570 480\n6 move 340 410\n7 up\n");
    expectNear(v[1], {0, 0}, "before any touch");
    expectNear(v[2], {0, 0}, "pressed at the centre");
    expectNear(v[3], {0.5f, 0}, "25 pixels right of a 50-pixel travel");
    expectNear(v[4], {0, 1}, "up the screen is up");
    expectNear(v[5], {1, 0}, "far outside the base: clamped");
    expectNear(v[6], {0.7f, 0.7f}, "diagonal");
    expectNear(v[7], {0, 0}, "released");
}

TEST(Joystick, DragMayStartAnywhereOnTheBaseButNotOutsideIt) {
    // Measured from the press at x = 300 the move to 295 would read -0.1; from the centre it is 25
    // / 50 = 0.5.
    auto v = play("2 down 300 480\n3 move 295 480\n");
    expectNear(v[3], {0.5f, 0}, "the value is measured from the centre, not from where the press began");
    // The press is 220 pixels below the centre, outside the 100-pixel radius. The move then ends
    // where a real drag would read a full 1.
    v = play("2 down 270 700\n3 move 320 480\n");
    expectNear(v[3], {0, 0}, "a press that began off the joystick does not drag it");
}

TEST(Joystick, ValuesBelowTheDeadZoneReadAsZero) {
    auto v = play("2 down 270 480\n3 move 274 480\n");
    expectNear(v[3], {0, 0}, "0.08 is inside the 0.1 dead zone");
}

TEST(Joystick, DisabledJoystickReportsZeroAndIgnoresThePointer) {
    // Both inputs would give (1, 0) on an enabled joystick: the drag is 50 pixels right, and the
    // script pushes the stick fully right.
    auto v = play("2 down 270 480\n3 move 320 480\n4 joystick 1 0\n", true);
    for (long f = 2; f <= 8; ++f)
        expectNear(v[f], {0, 0}, "disabled");
}

TEST(Joystick, KeyboardAndScriptStickFeedItWhenNotDragged) {
    // The stick is set once and holds its value, so it shows again as soon as the drag ends. The
    // drag to y = 455 is 25 pixels up, half the travel.
    auto v = play("2 joystick 0.5 -0.5\n4 down 270 480\n5 move 270 455\n6 up\n");
    expectNear(v[2], {0.5f, -0.5f}, "the scripted stick");
    expectNear(v[5], {0, 0.5f}, "a drag wins over the stick");
    expectNear(v[6], {0.5f, -0.5f}, "back to the stick on release");
    // Left and Up together make (-1, 1), of length 1.414, which is scaled down to 0.7071 on each
    // axis.
    v = play("2 key Left down\n3 key Up down\n4 key Left up\n5 key Up up\n");
    expectNear(v[2], {-1, 0}, "arrow key");
    expectNear(v[3], {-0.7071f, 0.7071f}, "two arrows: length 1");
    expectNear(v[5], {0, 0}, "keys up");
}

// The knob is drawn inside its base wherever the finger or the keys push it: nothing of the joystick
// shows beyond the base's rim.
TEST(Joystick, TheKnobStaysWithinItsBase) {
    // At full travel the knob's centre is 50 pixels out and its own radius is 50, so it just
    // touches the rim at 100. The cases push it there by pointer and by keys.
    const std::pair<const char*, const char*> cases[] = {
        {"far left", "2 down 270 480\n3 move 20 480\n"},
        {"far down and right", "2 down 270 480\n3 move 520 900\n"},
        {"left and down keys", "2 key Left down\n2 key Down down\n"},
    };
    for (const auto& [what, input] : cases) {
        TempDir dir;
        dir.write("scenes/Joystick.json",
                  testsupport::readFile(testsupport::fixtures() / "frontend/scenes/Joystick.json"));
        auto png = dir.path() / "stick.png";
        auto file = dir.write("s.txt", std::string(input) + "4 screenshot " + png.string() + "\n");
        ASSERT_EQ(runGame({"--headless", "--assets", dir.path().string(), "--scene", "Joystick", "--frames",
                           "4", "--prefs", "", "--script", file.string()}),
                  0);
        testsupport::Shot shot(png.string());
        ASSERT_TRUE(shot.ok());
        // A corner pixel well away from the joystick stands for the empty screen.
        SDL_Color background = shot.at(5, 5);
        int outside = 0, inside = 0;
        // A square reaching 180 pixels each way from the centre, enough to catch a knob that
        // strays well past the rim.
        for (int y = 300; y < 660; ++y)
            for (int x = 90; x < 450; ++x) {
                float d = std::hypot(static_cast<float>(x - 270), static_cast<float>(y - 480));
                bool lit = shot.countUnlike(x, y, x + 1, y + 1, background) > 0;
                // The ring between 99 and 101 pixels is counted on neither side, because smoothing
                // may colour pixels right at the rim.
                if (d > 101.0f) outside += lit;
                if (d < 99.0f) inside += lit;
            }
        EXPECT_EQ(outside, 0) << what;
        // Without this an empty picture would pass the check above. The disc holds about 30,800
        // pixels, so 1,000 only asks that something is there.
        EXPECT_GT(inside, 1000) << what << ": the joystick is drawn";
    }
}

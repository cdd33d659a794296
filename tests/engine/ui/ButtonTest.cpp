#include "engine/ui/Button.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::runGame;
using testsupport::TempDir;

/// Records the bound operations a click list calls, in order.
class ClickCounter final : public engine::Component {
    ENGINE_COMPONENT(ClickCounter)
public:
    // Static because the program run by play creates the component itself and a test has no
    // instance to ask. It lasts across runs, so it must be cleared before each one.
    static std::vector<std::string>& log() {
        static std::vector<std::string> entries;
        return entries;
    }
    void Count() { log().push_back("Count"); }
    void CountBy(int n) { log().push_back("CountBy:" + std::to_string(n)); }
    void Note(const std::string& s) { log().push_back("Note:" + s); }
};

ENGINE_REGISTER_COMPONENT(ClickCounter)

void ClickCounter::describe(engine::TypeBuilder<ClickCounter>& t) {
    // The names given here are what a click list in the scene uses to find an operation; the
    // argument type follows from the method.
    t.op<&ClickCounter::Count>("Count").op<&ClickCounter::CountBy>("CountBy").op<&ClickCounter::Note>("Note");
}

namespace {

using Log = std::vector<std::string>;

/// Runs the button scene headless at 540 x 960 with a script; returns what the counter heard.
/// On that screen a reference pixel is half a screen pixel and the canvas centre is (270, 480).
Log play(const std::string& script, std::string* err = nullptr) {
    ClickCounter::log().clear();
    // Has to live until the run is over, since the script file is inside it.
    TempDir dir;
    auto file = dir.write("s.txt", script);
    // Capturing starts just before the run and is ended right after it, so the warnings can be
    // handed to the caller and shown if the exit code is wrong.
    testing::internal::CaptureStderr();
    int code = runGame({"--headless", "--assets", (testsupport::fixtures() / "frontend").string(), "--scene",
                        "Buttons", "--frames", "8", "--prefs", "", "--script", file.string()});
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    // An EXPECT, because the ASSERT forms return without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(code, 0) << e;
    return ClickCounter::log();
}

const Log kGoList{"Count", "CountBy:5", "Note:hi"};

} // namespace

TEST(Button, ScriptClickRunsTheClickListInOrderWithItsArguments) {
    EXPECT_EQ(play("2 click /Canvas/Go\n"), kGoList);
    EXPECT_EQ(play("2 click GoButton\n"), kGoList) << "by tag";
}

TEST(Button, TapInsideClicksOnceOnRelease) {
    // Taps are in screen pixels from the top left: y = 280 is 200 above the centre at 480, which
    // is 400 reference pixels up on the canvas.
    EXPECT_EQ(play("2 tap 270 280\n"), kGoList);
    // On the label inside the button: the press goes to the button that holds it.
    EXPECT_EQ(play("2 tap 200 300\n"), kGoList);
}

TEST(Button, PressAloneDoesNotClick) {
    // The run goes on to its last frame with the pointer still down, so holding a press does not
    // count as a click either.
    EXPECT_TRUE(play("2 down 270 280\n").empty());
}

TEST(Button, ReleaseOutsideThePressedButtonDoesNotClick) {
    // y = 880 is 600 pixels below the press, off the button when the pointer is lifted.
    EXPECT_TRUE(play("2 down 270 280\n3 move 270 880\n4 up\n").empty());
    EXPECT_EQ(play("2 down 270 280\n3 move 270 880\n4 move 280 290\n5 up\n"), kGoList)
        << "coming back inside before the release still clicks";
}

TEST(Button, HitTestsFollowWhatIsDrawnOnTop) {
    struct Case {
        const char* script;
        Log expected;
        const char* why;
    };
    const Case cases[] = {
        {"2 tap 270 480\n", {}, "an image drawn over a button catches the press"},
        {"2 tap 270 680\n", {"Note:under"}, "an inactive button above is neither drawn nor hit"},
        {"2 tap 270 830\n", {}, "a button that is not interactable ignores the press"},
        {"2 tap 10 10\n", {}, "nothing there"},
        {"2 tap 270 280\n4 tap 270 280\n",
         {"Count", "CountBy:5", "Note:hi", "Count", "CountBy:5", "Note:hi"},
         "two taps, two clicks"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(play(c.script), c.expected) << c.why;
}

// However many ways a frame brings a click (a release, Enter on the focus, a script), a button clicks
// once in it: two clicks of a Buy button in one frame charged twice for one thing.
TEST(Button, ClicksAtMostOnceAFrame) {
    EXPECT_EQ(play("2 click /Canvas/Go\n2 click /Canvas/Go\n2 click GoButton\n"), kGoList);
    Log twice = kGoList;
    twice.insert(twice.end(), kGoList.begin(), kGoList.end());
    EXPECT_EQ(play("2 click /Canvas/Go\n2 click /Canvas/Go\n3 click /Canvas/Go\n"), twice)
        << "the next frame clicks again";
}

TEST(Button, ClickOnAButtonThatIsNotInteractableDoesNothing) {
    EXPECT_TRUE(play("2 click /Canvas/Off\n").empty());
}

TEST(Button, BadEntryIsAWarningNamingItAndTheRestStillRuns) {
    std::string err;
    // The entry that cannot be found is skipped with a warning instead of ending the list, so the
    // one behind it still logs.
    EXPECT_EQ(play("2 click /Canvas/Broken\n", &err), Log{"Note:after"});
    EXPECT_NE(err.find("NoSuchOperation"), std::string::npos) << err;
    EXPECT_NE(err.find("/Canvas/Broken"), std::string::npos) << err;
}

TEST(Button, CodeListenersRunAfterTheClickList) {
    // This test does not go through play, so it clears the shared log itself.
    ClickCounter::log().clear();
    auto e = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
    e->loadSceneNow("Buttons");
    auto* b = e->findByPath("/Canvas/Go")->getComponent<engine::Button>();
    b->addListener([] { ClickCounter::log().push_back("listener"); });
    b->Click();
    EXPECT_EQ(ClickCounter::log(), (Log{"Count", "CountBy:5", "Note:hi", "listener"}));
}

#include "engine/ui/ScrollView.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/TestSupport.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::runGame;
using testsupport::TempDir;

namespace {

struct Result {
    int panel = -1;
    float position = -1.0f;
    std::string png;
};

/// Runs the scroll fixture (a 1080-wide view of three panels across a 540 x 960 screen, so one panel
/// is 540 screen pixels) and reads the view's state from the final dump.
Result play(const TempDir& dir, const std::string& script, int frames) {
    auto file = dir.write("s.txt", script);
    Result r;
    r.png = (dir.path() / "shot.png").string();
    auto dump = dir.path() / "dump.json";
    EXPECT_EQ(runGame({"--headless", "--assets", (testsupport::fixtures() / "frontend").string(), "--scene",
                       "Scroll", "--frames", std::to_string(frames), "--prefs", "", "--script", file.string(),
                       "--dump", dump.string(), "--screenshot", r.png}),
              0);
    auto doc = nlohmann::json::parse(testsupport::readFile(dump));
    for (const auto& o : doc["objects"])
        if (o["path"] == "/Canvas/View")
            for (const auto& c : o["components"])
                if (c["type"] == "ScrollView") {
                    r.panel = c["fields"]["currentPanel"];
                    r.position = c["fields"]["scrollPosition"];
                }
    return r;
}

/// The colour at the screen centre of the screenshot.
Uint32 centre(const std::string& png) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (!raw) return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    Uint32 p = static_cast<Uint32*>(s->pixels)[480 * (s->pitch / 4) + 100] & 0xffffffu;
    SDL_FreeSurface(s);
    return p;
}

/// A drag from x0 to x1 along the middle of the view in small steps, then a release.
std::string drag(int x0, int x1) {
    std::string s = "2 down " + std::to_string(x0) + " 480\n";
    int frame = 3;
    for (int i = 1; i <= 6; ++i)
        s += std::to_string(frame++) + " move " + std::to_string(x0 + (x1 - x0) * i / 6) + " 480\n";
    s += std::to_string(frame++) + " move " + std::to_string(x1) + " 480\n"; // at rest before letting go
    s += std::to_string(frame) + " up\n";
    return s;
}

} // namespace

TEST(ScrollView, ReleasedDragSnapsToTheNearestPanel) {
    struct Case {
        int from, to;
        int panel;
        Uint32 colour;
        const char* why;
    };
    const Case cases[] = {
        {450, 126, 1, 0x00ff00, "dragged left by 0.6 of a panel: the next one"},
        {450, 288, 0, 0xff0000, "by 0.3: back to the first"},
        {450, 530, 0, 0xff0000, "past the first panel: stays on it"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Result r = play(dir, drag(c.from, c.to), 40);
        EXPECT_EQ(r.panel, c.panel) << c.why;
        EXPECT_NEAR(r.position, static_cast<float>(c.panel), 1e-3f) << c.why << ": at rest on the panel";
        EXPECT_EQ(centre(r.png), c.colour) << c.why << ": the panel shows in the view";
    }
}

TEST(ScrollView, DragThatStartsOnAButtonScrollsInsteadOfClicking) {
    TempDir dir;
    // The red panel's button covers the view's centre; a click on it would go to the last panel.
    Result r = play(dir, drag(300, 20), 40);
    EXPECT_EQ(r.panel, 1);
    r = play(dir, "2 tap 300 480\n", 40);
    EXPECT_EQ(r.panel, 2) << "while a tap on it clicks";
}

TEST(ScrollView, GoToPanelEasesThereAndClampsTheIndex) {
    TempDir dir;
    // The button below the view calls GoToPanel(2).
    Result mid = play(dir, "2 tap 270 830\n", 6);
    EXPECT_EQ(mid.panel, 2) << "the target is current at once";
    EXPECT_GT(mid.position, 0.3f) << "under way";
    EXPECT_LT(mid.position, 1.9f) << "not there yet after a few frames";
    Result end = play(dir, "2 tap 270 830\n", 40);
    EXPECT_NEAR(end.position, 2.0f, 1e-3f);
    EXPECT_EQ(centre(end.png), 0x0000ffu);

    auto e = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
    e->loadSceneNow("Scroll");
    auto* view = e->findByPath("/Canvas/View")->getComponent<engine::ScrollView>();
    ASSERT_EQ(view->panelCount(), 3);
    EXPECT_EQ(view->panel(1)->tag(), "GreenPanel");
    EXPECT_EQ(view->panel(3), nullptr);
    view->GoToPanel(7);
    EXPECT_EQ(view->currentPanel(), 2);
    view->GoToPanel(-1);
    EXPECT_EQ(view->currentPanel(), 0);
}

TEST(ScrollView, SnapRunsOnRealTimeSoAPausedGameStillScrolls) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
    e->addSystem(engine::Display::create(true, 540, 960));
    e->loadSceneNow("Scroll");
    testsupport::runFrames(*e, 1);
    e->time().setTimeScale(0.0f);
    auto* view = e->findByPath("/Canvas/View")->getComponent<engine::ScrollView>();
    view->GoToPanel(1);
    testsupport::runFrames(*e, 30);
    EXPECT_NEAR(view->scrollPosition(), 1.0f, 1e-3f);
    // The panels sit side by side one view width apart, and the content carries the current one to the
    // centre.
    EXPECT_NEAR(view->panel(1)->position().x, 0.0f, 0.5f);
    EXPECT_NEAR(view->panel(0)->position().x, -1080.0f, 0.5f);
}

TEST(ScrollView, AFlickCarriesOnToTheNextPanelHoweverShortTheDrag) {
    TempDir dir;
    // A tenth of a panel in two quick frames, let go while still moving.
    Result flick = play(dir, "2 down 450 480\n3 move 425 480\n4 move 400 480\n5 up\n", 40);
    EXPECT_EQ(flick.panel, 1);
    EXPECT_NEAR(flick.position, 1.0f, 1e-3f);
    Result rest = play(dir, "2 down 450 480\n3 move 425 480\n4 move 400 480\n5 move 400 480\n6 up\n", 40);
    EXPECT_EQ(rest.panel, 0) << "the same drag brought to rest first snaps back";
    Result back = play(dir, "2 tap 270 830\n60 down 100 480\n61 move 125 480\n62 move 150 480\n63 up\n", 100);
    EXPECT_EQ(back.panel, 1) << "a flick the other way goes back one panel";
}

TEST(ScrollView, TheWheelOverTheViewStepsItAPanelAtATime) {
    TempDir dir;
    EXPECT_EQ(play(dir, "2 move 270 480\n3 wheel 0 -1\n", 40).panel, 1) << "rolled towards the player: on";
    EXPECT_EQ(play(dir, "2 move 270 480\n3 wheel 0 -1\n30 wheel 0 1\n", 60).panel, 0) << "and back";
    EXPECT_EQ(play(dir, "2 move 270 480\n3 wheel 1 0\n", 40).panel, 1) << "a sideways wheel";
    EXPECT_EQ(play(dir, "2 move 270 900\n3 wheel 0 -1\n", 40).panel, 0) << "not over the view: nothing";
}

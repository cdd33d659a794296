/*
 * Checks what the engine's display puts on screen, mostly by reading back pixels from saved
 * screenshots. The fixture-based tests share one headless run of the game on the "Look" scene: its
 * PNG, captured stderr and exit code are made once and then only read. The standalone tests create
 * their own display, headless or windowed, and drive it directly, usually by loading a scene,
 * polling events, running a frame, drawing and then inspecting the result. Several of them look at
 * SDL's process-wide video state, so a display has to give that up when it is destroyed for the
 * later checks to hold.
 */
#include "engine/render/Display.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::runGame;
using testsupport::Shot;
using testsupport::TempDir;

namespace {

std::string frontEnd() {
    return (testsupport::fixtures() / "frontend").string();
}

::testing::AssertionResult near(SDL_Color got, int r, int g, int b, int tolerance = 6) {
    // The channels are promoted to int before the subtraction, so a pixel darker than expected
    // gives a negative difference instead of wrapping. With the default tolerance, an expected 102
    // accepts 96 to 108. Alpha is not compared.
    if (std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance &&
        std::abs(got.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), expected (" << r
           << ", " << g << ", " << b << ")";
}

} // namespace

class DisplayLook : public testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the game runs a single
    // time however many tests read its output. The directory has to outlive all of them because
    // each test reopens the PNG inside it.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        png_ = (dir_->path() / "look.png").string();
        // Capture has to begin before the run, since the missing-sprite test searches this text
        // for a warning. It is ended straight after the run, so output from the tests themselves
        // is not mixed in.
        testing::internal::CaptureStderr();
        code_ = runGame({"--headless", "--assets", frontEnd(), "--scene", "Look", "--frames", "3", "--prefs",
                         "", "--screenshot", png_});
        err_ = testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
    static std::string png_, err_;
    static int code_;
};
TempDir* DisplayLook::dir_ = nullptr;
std::string DisplayLook::png_, DisplayLook::err_;
// Starts as a failure value, so a 0 seen by a test can only have come from the run.
int DisplayLook::code_ = -1;

TEST_F(DisplayLook, HeadlessScreenshotHasTheRequestedSizeAndTheCameraBackground) {
    ASSERT_EQ(code_, 0) << err_;
    Shot shot(png_);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.w(), 540);
    EXPECT_EQ(shot.h(), 960);
    // A spot with no sprite over it, so it shows the clear colour: 51, 102, 204 is (0.2, 0.4, 0.8)
    // times 255. Other tests use the same colour to mean that nothing was drawn.
    EXPECT_TRUE(near(shot.at(10, 500), 51, 102, 204));
}

TEST_F(DisplayLook, SpritesLandWhereTheCameraPutsThemAtTheirSizeAndTint) {
    Shot shot(png_);
    ASSERT_TRUE(shot.ok());
    // A 100 x 100 viewBox is one world unit; the camera shows 10 units over 960 pixels.
    EXPECT_TRUE(near(shot.at(126, 288), 255, 0, 0)) << "red square at (-1.5, 2)";
    // At 96 pixels per unit the centre (-1.5, 2) maps to x = 270 - 144 = 126 and y = 480 - 192 =
    // 288, as screen y grows downwards. The square reaches 48 pixels each way, so an offset of 44
    // is inside on both axes and 52 is outside.
    EXPECT_TRUE(near(shot.at(126 - 44, 288 - 44), 255, 0, 0)) << "still inside the 96-pixel square";
    EXPECT_TRUE(near(shot.at(126 - 52, 288), 51, 102, 204)) << "just outside it";
    EXPECT_TRUE(near(shot.at(414, 288), 0, 255, 0)) << "a white sprite tinted green";
}

TEST_F(DisplayLook, SortingOrderWinsOverHierarchyOrder) {
    Shot shot(png_);
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(near(shot.at(270, 528), 255, 0, 0)) << "the higher order draws on top though it comes first";
    // 70 pixels sideways is past the edge of the red sprite but still within the blue one, which
    // shows that blue was drawn and is covered only in the middle.
    EXPECT_TRUE(near(shot.at(270 + 70, 528), 0, 0, 255)) << "the larger one beneath shows around it";
}

TEST_F(DisplayLook, LineIsDrawnAsAStripOfItsWidth) {
    Shot shot(png_);
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(near(shot.at(270, 768), 255, 255, 0));
    // The strip is centred on y = 768, which is world y = -3. Its half width is about 19 pixels,
    // so 15 below the centre is still yellow and 25 below is background.
    EXPECT_TRUE(near(shot.at(100, 768 + 15), 255, 255, 0)) << "0.4 units wide is 38 pixels";
    EXPECT_TRUE(near(shot.at(270, 768 + 25), 51, 102, 204));
}

TEST_F(DisplayLook, TextLabelIsDrawnInItsRectangle) {
    Shot shot(png_);
    ASSERT_TRUE(shot.ok());
    SDL_Color bg{51, 102, 204, 255};
    int inside = shot.countUnlike(20, 25, 520, 125, bg);
    // A lower bound instead of an exact count, because the number of covered pixels depends on how
    // the glyphs are rasterised.
    EXPECT_GT(inside, 2000) << "the title's glyphs";
    EXPECT_EQ(shot.countUnlike(20, 130, 520, 200, bg), 0) << "nothing below the label's rectangle";
}

TEST_F(DisplayLook, ButtonThatIsNotInteractableLooksDimmed) {
    Shot shot(png_);
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(near(shot.at(120, 830), 255, 255, 255));
    // (0.6, 0.6, 0.6) at half opacity over the background.
    EXPECT_TRUE(near(shot.at(420, 830), 102, 128, 179));
}

TEST_F(DisplayLook, MissingSpriteIsOneWarningNamingItAndNothingDrawn) {
    EXPECT_EQ(code_, 0);
    EXPECT_NE(err_.find("sprites/NotDrawnYet.svg"), std::string::npos) << err_;
    std::size_t first = err_.find("NotDrawnYet");
    // Searching from one past the first match finds only a second mention, so the sprite's name
    // may appear once in the whole of stderr, even though the run lasts three frames.
    EXPECT_EQ(err_.find("NotDrawnYet", first + 1), std::string::npos) << "warned once: " << err_;
}

TEST(Display, HeadlessNeverStartsTheVideoSystem) {
    // A precondition: if an earlier test had left video running, the same check after create would
    // say nothing about the headless display.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    auto d = engine::Display::create(true, 64, 32);
    EXPECT_TRUE(d->headless());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(d->width(), 64);
    EXPECT_EQ(d->height(), 32);
    EXPECT_EQ(d->rendererName(), "software");
}

TEST(Display, WindowUnderTheDummyDriverUsesTheSoftwareRendererAndStillTakesScreenshots) {
    TempDir dir;
    auto png = (dir.path() / "w.png").string();
    engine::LogCapture quiet;
    {
        // The engine owns the display added to it, so leaving this block destroys both. The check
        // that video is shut down depends on that, while the temporary directory outside the block
        // keeps the PNG readable.
        auto e = testsupport::makeEngine({frontEnd()});
        auto* d = e->addSystem(engine::Display::create(false, 120, 200));
        EXPECT_FALSE(d->headless());
        EXPECT_EQ(d->rendererName(), "software");
        e->loadSceneNow("Look");
        EXPECT_TRUE(d->pollEvents(e->input()));
        EXPECT_EQ(e->input().screenWidth(), 120);
        testsupport::runFrames(*e, 1);
        d->draw(*e);
        ASSERT_TRUE(d->saveScreenshot(png));
    }
    Shot shot(png);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.w(), 120);
    EXPECT_TRUE(near(shot.at(2, 100), 51, 102, 204));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the window's video system is shut down with it";
}

TEST(Display, NoDisplayIsAWarningAndDrawsOffScreen) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied before the variable is changed, because setenv may invalidate the pointer getenv
    // returned. The null case is kept apart so that a variable that was unset is unset again, not
    // left empty.
    std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    engine::LogCapture log;
    // The bogus driver name is needed only while create tries to start video. The environment is
    // restored before any check runs, so later tests get the driver they expect.
    auto d = engine::Display::create(false, 48, 80);
    if (before)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    // A window was asked for, but the display falls back to headless and must still draw and save
    // a screenshot below.
    EXPECT_TRUE(d->headless());
    EXPECT_TRUE(log.contains("no display"));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    auto e = testsupport::makeEngine({frontEnd()});
    e->loadSceneNow("Look");
    d->draw(*e);
    TempDir dir;
    EXPECT_TRUE(d->saveScreenshot((dir.path() / "x.png").string()));
}

TEST(Display, ScreenshotToAnUnwritablePlaceFailsWithAWarning) {
    auto e = testsupport::makeEngine({frontEnd()});
    auto* d = e->addSystem(engine::Display::create(true, 32, 32));
    engine::LogCapture log;
    e->loadSceneNow("Look");
    d->draw(*e);
    EXPECT_FALSE(d->saveScreenshot("/nonexistent-dir/x.png"));
    EXPECT_TRUE(log.contains("/nonexistent-dir/x.png"));
}

// A file dropped on the window is handed over once, by its path (the program watches a replay so).
TEST(Display, FilesDroppedOnTheWindowAreHandedOverOnce) {
    auto e = testsupport::makeEngine({frontEnd()});
    auto* d = e->addSystem(engine::Display::create(false, 48, 80));
    ASSERT_FALSE(d->headless());
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    for (const char* path : {"/tmp/a run.towsmash-replay", "/tmp/b.towsmash-replay"}) {
        SDL_Event drop{};
        drop.type = SDL_DROPFILE;
        // SDL hands the receiver of a drop event ownership of this string, to be released with
        // SDL_free, so it has to come from SDL's allocator and not be the literal itself.
        drop.drop.file = SDL_strdup(path);
        // SDL copies the event into its queue, so the local may go out of scope. A result of 1
        // means queued; 0 would mean an event filter rejected it.
        ASSERT_EQ(SDL_PushEvent(&drop), 1);
    }
    ASSERT_TRUE(d->pollEvents(e->input()));
    EXPECT_EQ(d->takeDroppedFiles(),
              (std::vector<std::string>{"/tmp/a run.towsmash-replay", "/tmp/b.towsmash-replay"}));
    // Taking the files empties the list, so the second call returns nothing. The first returned
    // both in the order they were dropped.
    EXPECT_TRUE(d->takeDroppedFiles().empty());
}

// A window shows nothing until its first frame is presented, so that frame waits (a while at most)
// for the images it shows to be rasterised on the worker's threads: the first frame a player sees is
// the screen itself, not stand-ins, and the time to it is not spent presenting frames of them.
TEST(Display, AWindowsFirstFrameShowsEveryImageFromItsOwnRaster) {
    TempDir dir;
    for (const char* name : {"A", "B", "C"})
        dir.write(
            std::string("sprites/") + name + ".svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40"><rect x="4" y="4" width="52" height="32" rx="8" fill="#3080f0"/></svg>)");
    // One image at two sizes: its rasters are made one after the other.
    dir.write("scenes/Menu.json", R"({"format": 1, "objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [400, 600]}], "children": [
          {"name": "Big", "components": [{"type": "RectLayout", "anchoredPosition": [0, 150], "sizeDelta": [300, 200]},
                                         {"type": "Image", "sprite": "sprites/A.svg"}]},
          {"name": "Small", "components": [{"type": "RectLayout", "anchoredPosition": [0, -50], "sizeDelta": [90, 60]},
                                           {"type": "Image", "sprite": "sprites/A.svg"}]},
          {"name": "Other", "components": [{"type": "RectLayout", "anchoredPosition": [0, -150], "sizeDelta": [120, 80]},
                                           {"type": "Image", "sprite": "sprites/B.svg"}]},
          {"name": "Third", "components": [{"type": "RectLayout", "anchoredPosition": [100, -220], "sizeDelta": [60, 40]},
                                           {"type": "Image", "sprite": "sprites/C.svg"}]}]}]})");
    engine::LogCapture quiet;
    auto e = testsupport::makeEngine({dir.path()});
    auto* d = e->addSystem(engine::Display::create(false, 400, 600));
    ASSERT_FALSE(d->headless());
    e->loadSceneNow("Menu");
    ASSERT_TRUE(d->pollEvents(e->input()));
    testsupport::runFrames(*e, 1);
    d->draw(*e);
    const auto& drawn = d->drawnImages();
    // One entry per Image object, not per sprite file: A.svg is used twice, so three files give
    // four entries.
    ASSERT_EQ(drawn.size(), 4u);
    for (const engine::DrawnImage& image : drawn)
        EXPECT_EQ(image.shown, engine::DrawnImage::Shown::Whole) << image.object->name();
}

namespace {
/// What a test gamepad was asked to rumble, low and high motor.
std::vector<std::pair<Uint16, Uint16>> rumbled;
} // namespace

// A buzz the game asks for (a crash) rumbles a gamepad that can: here SDL's own virtual gamepad, which
// reports what its motors were told.
TEST(Display, AHapticPulseRumblesTheGamepadAtItsStrength) {
    engine::LogCapture quiet;
    auto e = testsupport::makeEngine({frontEnd()});
    auto* d = e->addSystem(engine::Display::create(false, 120, 200));
    ASSERT_FALSE(d->headless());
    ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "Test pad";
    pad.Rumble = [](void*, Uint16 low, Uint16 high) {
        rumbled.emplace_back(low, high);
        return 0;
    };
    // The list outlives a single test run, so it is emptied before the pad can report anything.
    rumbled.clear();
    const int index = SDL_JoystickAttachVirtualEx(&pad);
    ASSERT_GE(index, 0) << SDL_GetError();
    e->loadSceneNow("Look");
    // The pad comes in as an event, and is opened then.
    EXPECT_TRUE(d->pollEvents(e->input()));
    testsupport::runFrames(*e, 1);
    EXPECT_TRUE(rumbled.empty()) << "nothing asked, nothing felt";

    e->haptics().pulse(0.25f, 1.0f);
    testsupport::runFrames(*e, 1);
    ASSERT_EQ(rumbled.size(), 1u);
    EXPECT_EQ(rumbled[0], std::make_pair(Uint16{65535}, Uint16{65535}));
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(rumbled.size(), 1u) << "one pulse, one rumble";

    e->haptics().pulse(0.25f, 0.5f);
    testsupport::runFrames(*e, 1);
    ASSERT_EQ(rumbled.size(), 2u);
    // Both motors get the pulse's second argument scaled to 16 bits: 0.5 * 65535 = 32767.5,
    // rounded up to 32768. The first argument is the same in both pulses and does not affect the
    // values.
    EXPECT_EQ(rumbled[1], std::make_pair(Uint16{32768}, Uint16{32768}));
    // The virtual pad belongs to SDL's global device list, so it is removed here to keep it from
    // showing up in later tests.
    SDL_JoystickDetachVirtual(index);
}

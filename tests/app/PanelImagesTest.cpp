// Every panel of the shipped scenes, opened as a player opens it, in a real window at the sizes of two
// phones, on SDL's OpenGL renderer and on its software renderer: once a panel has come in and the
// rasters it asked for are made, every image the frame shows is drawn from its own raster or tiles
// within a few frames, and every button of the panel is among them. A headless screenshot waits for
// each raster within its frame, so it shows a button that a window never draws: at 1080x1920 two
// buttons of one picture in two colours took each other's tiles away every frame, and neither showed.

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/debug/StateDump.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiInput.h"
#include "game/modes/EnemyController.h"
#include "game/modes/MyTime.h"
#include "support/TestSupport.h"
#include "support/VirtualDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;

constexpr float kFrame = 1.0f / 60.0f;
/// Frames drawn before the frame is looked at, each once every raster asked for so far is made. An
/// image makes one raster at a time, so one drawn at several sizes (the coin) asks for the next size
/// only in the frame after the last came in: a few frames let such a chain end however slowly the
/// worker runs, while an image whose rasters are dropped as fast as they come stays unfinished.
constexpr int kFramesAfterRasters = 6;
/// While a panel comes in, one frame in this many is drawn (a window that cannot keep up): the walk
/// stays quick, and the panel's images are asked for as it comes in.
constexpr int kDrawEvery = 20;
/// The panels of a level scene, authored hidden.
const char* const kLevelPanels[] = {"/Canvas/PausePanel", "/Canvas/CrashPanel", "/Canvas/TimePanel",
                                    "/Canvas/LevelWonPanel"};
/// The challenge levels drawn: the first and the last. Every other one is checked to hold the same
/// panels as the first, in the same state when it starts.
const char* const kDrawnLevels[] = {"Level 01", "Level 40"};

/// Whether any of the node's rectangle lies on a `w` x `h` screen, within the scroll view that cuts it.
bool onScreen(const engine::UiLayout::Node& n, int w, int h) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (engine::Vec2 p : {n.rectMin, n.rectMax, engine::Vec2{n.rectMin.x, n.rectMax.y},
                           engine::Vec2{n.rectMax.x, n.rectMin.y}}) {
        const engine::Vec2 s = n.toScreen.apply(p);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    x0 = std::max(x0, n.clipped ? n.clipX0 : 0.0f);
    y0 = std::max(y0, n.clipped ? n.clipY0 : 0.0f);
    x1 = std::min(x1, n.clipped ? n.clipX1 : static_cast<float>(w));
    y1 = std::min(y1, n.clipped ? n.clipY1 : static_cast<float>(h));
    return x1 > x0 && y1 > y0;
}

const char* howShown(engine::DrawnImage::Shown s) {
    switch (s) {
    case engine::DrawnImage::Shown::Nothing:
        return "not drawn";
    case engine::DrawnImage::Shown::StandIn:
        return "drawn from a stand-in";
    case engine::DrawnImage::Shown::Whole:
        break;
    }
    return "drawn";
}

/// One screen size's walk through the game's panels in one window; the faults are written as lines.
class Walk {
public:
    Walk(engine::Engine& e, engine::Display& display, std::string where, std::vector<std::string>& faults)
        : e_(e), display_(display), where_(std::move(where)), faults_(faults) {}

    /// Program frames as the real one runs them (input, the engine's frame, drawing), a tap's finger
    /// lifted in the frame after it went down; with `drawEvery`, only one frame in that many and the
    /// last are drawn.
    void frames(int n, int drawEvery = 1) {
        for (int i = 0; i < n; ++i) {
            e_.input().beginFrame();
            if (lift_) {
                e_.input().releasePointer();
                lift_ = false;
            }
            if (press_) {
                e_.input().pressPointer(*press_);
                press_.reset();
                lift_ = true;
            }
            display_.pollEvents(e_.input());
            e_.frame(kFrame);
            if ((i + 1) % drawEvery == 0 || i + 1 == n) display_.draw(e_);
        }
    }
    /// Frames while something comes in.
    void wait(int n) { frames(n, kDrawEvery); }

    /// Taps the middle of the object at `path` where the last frame drew it, then waits `settle` frames.
    void tap(const std::string& scene, const std::string& path, int settle) {
        const engine::GameObject* go = e_.findByPath(path);
        for (const auto& n : display_.ui().layout().nodes())
            if (go && n.object == go) press_ = n.toScreen.apply((n.rectMin + n.rectMax) * 0.5f);
        if (!press_) {
            faults_.push_back(where_ + ", " + scene + ": no " + path + " on the screen to tap");
            return;
        }
        // The press, and the frame the finger lifts in.
        frames(2);
        wait(settle);
    }

    /// After `settle` frames (the panel's way in) and a few frames drawn with the rasters they asked for:
    /// every image in the frame is drawn whole, and each button under `panel` that shows is one of them.
    void look(const std::string& what, const std::string& panel, int settle) {
        wait(settle);
        for (int i = 0; i < kFramesAfterRasters; ++i) {
            display_.finishRasters();
            frames(1);
        }
        ++looks_;
        const std::string at = where_ + ", " + what;
        const auto& drawn = display_.drawnImages();
        for (const engine::DrawnImage& d : drawn)
            if (d.shown != engine::DrawnImage::Shown::Whole) {
                std::ostringstream s;
                s << at << ": " << d.object->path() << " is " << howShown(d.shown) << " at (" << d.x0 << ", "
                  << d.y0 << ")-(" << d.x1 << ", " << d.y1 << ")";
                faults_.push_back(s.str());
            }
        const engine::GameObject* root = e_.findByPath(panel);
        if (!root || !root->activeInHierarchy()) {
            faults_.push_back(at + ": " + panel + " does not show");
            return;
        }
        int buttons = 0;
        for (const auto& n : display_.ui().layout().nodes()) {
            bool under = false;
            for (const engine::GameObject* go = n.object; go && !under; go = go->parent())
                under = go == root;
            if (!under || !n.button || !n.button->enabled() || !n.image || !n.image->enabled() ||
                n.image->sprite.empty() || n.image->color.a <= 0.0f ||
                !onScreen(n, display_.width(), display_.height()))
                continue;
            ++buttons;
            if (std::none_of(drawn.begin(), drawn.end(), [&](const auto& d) { return d.object == n.object; }))
                faults_.push_back(at + ": the button " + n.object->path() + " is not drawn at all");
        }
        if (buttons == 0) faults_.push_back(at + ": no button of " + panel + " shows");
    }

    int looks() const { return looks_; }

private:
    engine::Engine& e_;
    engine::Display& display_;
    std::string where_;
    std::vector<std::string>& faults_;
    std::optional<engine::Vec2> press_;
    bool lift_ = false;
    int looks_ = 0;
};

std::unique_ptr<engine::Engine> gameEngine() {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 3);
    e->addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
    return e;
}

/// Walks the main menu's panels, the endless level's and those of the challenge levels drawn, in a
/// window of `w` x `h` on `renderer`; the panels looked at, or -1 when the window did not get it.
int walkThePanels(int w, int h, const std::string& renderer, std::vector<std::string>& faults) {
    auto e = gameEngine();
    auto* display = e->addSystem(engine::Display::create(false, w, h));
    if (display->headless() || display->rendererName() != renderer) return -1;
    e->input().setScreenSize(w, h);
    Walk walk(*e, *display, std::to_string(w) + "x" + std::to_string(h) + " on " + renderer, faults);
    // Frames for a panel's way in: the menu's opening cover, a scroll, the crash panel's wait and slide.
    constexpr int kOpening = 90, kScroll = 40, kCrash = 100, kPanel = 40;
    // A resumed run stands still through its "get ready" countdown (1.5 s) before anything can end it.
    constexpr int kGetReady = 100;

    e->loadSceneNow("Main Menu");
    walk.look("Main Menu", "/Canvas/Modes", kOpening);
    // The store: each vehicle and each ball brought to the middle by its arrow.
    for (int i = 2; i <= 6; ++i) {
        walk.tap("Main Menu", "/Canvas/VehiclesNext", 0);
        walk.look("Main Menu, the store's vehicle " + std::to_string(i), "/Canvas/Vehicles", kScroll);
    }
    for (int i = 2; i <= 4; ++i) {
        walk.tap("Main Menu", "/Canvas/CirclesNext", 0);
        walk.look("Main Menu, the store's ball " + std::to_string(i), "/Canvas/Circles", kScroll);
    }
    walk.tap("Main Menu", "/Canvas/Settings", 0);
    walk.look("Main Menu, Settings", "/Canvas/SettingsPanel", kPanel);
    walk.tap("Main Menu", "/Canvas/SettingsPanel/Card/Back", 0);
    walk.look("Main Menu, Settings closed", "/Canvas/Modes", kPanel);
    walk.tap("Main Menu", "/Canvas/Modes/Start", 0);
    walk.look("Main Menu, the mode choice", "/Canvas/Modes", kPanel);

    std::vector<std::string> levels{"Level Main"};
    levels.insert(levels.end(), std::begin(kDrawnLevels), std::end(kDrawnLevels));
    for (const std::string& scene : levels) {
        auto load = [&] {
            e->loadSceneNow(scene);
            walk.wait(kPanel);
        };
        // Paused, resumed, and then crashed, as in one run.
        load();
        walk.tap(scene, "/Canvas/Hud/Pause", 0);
        walk.look(scene + ", paused", "/Canvas/PausePanel", kPanel);
        walk.tap(scene, "/Canvas/PausePanel/Card/Resume", kGetReady);
        for (const auto& c : e->findByPath("/GameManager")->components())
            if (const engine::Operation* op = c->type().findOperation("GameOver"))
                op->invoke(c->type().self(c.get()), {});
        walk.look(scene + ", crashed", "/Canvas/CrashPanel", kCrash);
        if (!e->findComponent<game::MyTime>()) continue; // the endless level has no clock and no win

        load();
        e->findComponent<game::MyTime>()->setTimeLeft(0.0f);
        walk.look(scene + ", time up", "/Canvas/TimePanel", kCrash);

        load();
        int total = 0;
        for (const auto& area : e->findComponent<game::EnemyController>()->circleAreas)
            total += area.numberOfEnemies;
        game::EnemyController::enemiesKilled = static_cast<float>(total);
        walk.look(scene + ", won", "/Canvas/LevelWonPanel", kPanel);
    }
    return walk.looks();
}

void walkInAWindow(const std::string& renderer) {
    testsupport::VirtualDisplay x(1200, 2600);
    if (!x.ok()) {
        if (std::getenv("CI")) FAIL() << x.why();
        GTEST_SKIP() << x.why();
    }
    testsupport::TempDir dir;
    const std::string report = (dir.path() / "faults.txt").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process of its own: the GL driver's threads and memory never meet the test's.
        setenv("DISPLAY", x.name().c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
        // Frames as fast as they are drawn: nothing here waits for the screen's refresh.
        setenv("SDL_RENDER_VSYNC", "0", 1);
        engine::LogCapture quiet;
        std::vector<std::string> faults;
        std::ofstream out(report);
        for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1170, 2532}}) {
            int looks = walkThePanels(w, h, renderer, faults);
            if (looks < 0) ::_exit(3);
            out << "looks " << looks << "\n";
        }
        for (const std::string& f : faults)
            out << f << "\n";
        out.close();
        ::_exit(out ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the windowed run died";
    ASSERT_NE(WEXITSTATUS(status), 3) << "the window did not get SDL's " << renderer << " renderer";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the windowed run wrote no report";
    std::ifstream in(report);
    std::string line;
    int faults = 0, looks = 0;
    while (std::getline(in, line)) {
        if (line.rfind("looks ", 0) == 0)
            looks += std::stoi(line.substr(6));
        else if (++faults <= 40)
            ADD_FAILURE() << line;
    }
    EXPECT_EQ(faults, 0) << "images missing from the panels (the first 40 above)";
    // At each size: the menu's 12 looks, the endless level's two and four of each challenge level drawn.
    EXPECT_EQ(looks, 2 * (12 + 2 + 4 * static_cast<int>(std::size(kDrawnLevels)))) << "panels looked at";
}

/// The panels of a scene as it starts: every object under them with its components' fields.
json panelsOf(engine::Engine& e, const std::string& scene) {
    e.loadSceneNow(scene);
    testsupport::runFrames(e, 1);
    json dump = json::parse(engine::StateDump::toJson(e)), panels = json::array();
    for (const json& o : dump["objects"]) {
        const std::string path = o["path"];
        for (const char* panel : kLevelPanels)
            if (path.rfind(panel, 0) == 0)
                panels.push_back({{"path", path}, {"active", o["active"]}, {"components", o["components"]}});
    }
    return panels;
}

} // namespace

TEST(PanelImages, EveryPanelShowsEachImageInAnOpenGlWindowAtPhoneSizes) {
    walkInAWindow("opengl");
}

TEST(PanelImages, EveryPanelShowsEachImageInASoftwareWindowAtPhoneSizes) {
    walkInAWindow("software");
}

// The challenge levels not drawn above hold the first level's panels: the same objects, images,
// colours, places and buttons, in the same state when the level starts. A level given panels of its
// own must be drawn too (kDrawnLevels).
TEST(PanelImages, EveryOtherChallengeLevelHoldsTheSamePanelsAsTheFirst) {
    engine::LogCapture quiet;
    auto e = gameEngine();
    const json first = panelsOf(*e, "Level 01");
    ASSERT_GT(first.size(), 20u) << "the first level's panels were found";
    const auto list = json::parse(testsupport::readFile(testsupport::gameAssets() / "scenes/build.json"));
    int compared = 0;
    for (const std::string& scene : list["scenes"].get<std::vector<std::string>>()) {
        if (scene.rfind("Level ", 0) != 0 || scene == "Level Main" ||
            std::find(std::begin(kDrawnLevels), std::end(kDrawnLevels), scene) != std::end(kDrawnLevels))
            continue;
        EXPECT_EQ(panelsOf(*e, scene), first) << scene << "'s panels differ from Level 01's";
        ++compared;
    }
    EXPECT_EQ(compared, 38);
}

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

/// The relative luminance of an sRGB colour with channels 0 to 1.
double luminance(double r, double g, double b) {
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

/// Runs a bound operation by name on the object at `path`, as a button's click list would.
void call(engine::Engine& e, const std::string& path, const std::string& op) {
    engine::GameObject* go = e.findByPath(path);
    ASSERT_NE(go, nullptr) << path;
    for (const auto& c : go->components())
        if (const engine::Operation* o = c->type().findOperation(op)) {
            o->invoke(c->type().self(c.get()), {});
            return;
        }
    FAIL() << path << " has no " << op;
}

void setTexts(engine::Engine& e, bool on) {
    e.forEachObject([on](engine::GameObject& go) {
        if (auto* t = go.getComponent<engine::Text>()) t->setEnabled(on);
    });
}

/// Whether the label is drawn on the interface, a control or a panel: its nearest image, on itself or
/// above it, is not the backdrop that fills the screen (the menu's arena), and there is one (the HUD's
/// labels lie on the moving world).
bool onTheInterface(const engine::GameObject& label) {
    for (const engine::GameObject* o = &label; o; o = o->parent())
        if (o->getComponent<engine::Image>()) {
            const auto* rect = o->getComponent<engine::RectLayout>();
            return !(rect && rect->anchorMin.x == 0 && rect->anchorMin.y == 0 && rect->anchorMax.x == 1 &&
                     rect->anchorMax.y == 1 && rect->sizeDelta.x == 0 && rect->sizeDelta.y == 0);
        }
    return false;
}

/// The contrast at each glyph pixel of a drawn label: `a` is the screen with the labels, `b` without.
std::vector<double> glyphContrasts(const testsupport::Shot& a, const testsupport::Shot& b,
                                   const engine::DrawnText& t, engine::Color c) {
    std::vector<double> ratios;
    const int x0 = std::max(0, static_cast<int>(t.x0)), x1 = std::min(a.w() - 1, static_cast<int>(t.x1));
    const int y0 = std::max(0, static_cast<int>(t.y0)), y1 = std::min(a.h() - 1, static_cast<int>(t.y1));
    const double text[3] = {c.r, c.g, c.b};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            SDL_Color p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) < 24) continue;
            const double under[3] = {q.r / 255.0, q.g / 255.0, q.b / 255.0};
            const double drawn[3] = {p.r / 255.0, p.g / 255.0, p.b / 255.0};
            // What the label draws over that background, at its alpha...
            double over[3];
            for (int k = 0; k < 3; ++k)
                over[k] = text[k] * c.a + under[k] * (1 - c.a);
            // ... and one of its glyph pixels lies between the two (antialiased). A pixel of another label
            // drawn across this one's box does not, unless it has the same colour, which reads the same.
            double num = 0, den = 0;
            for (int k = 0; k < 3; ++k) {
                num += (drawn[k] - under[k]) * (over[k] - under[k]);
                den += (over[k] - under[k]) * (over[k] - under[k]);
            }
            const double f = den > 0 ? std::clamp(num / den, 0.0, 1.0) : 0.0;
            double off = 0;
            for (int k = 0; k < 3; ++k)
                off = std::max(off, std::fabs(under[k] + f * (over[k] - under[k]) - drawn[k]));
            if (f < 0.1 || off > 0.06) continue;
            ratios.push_back(
                contrast(luminance(over[0], over[1], over[2]), luminance(under[0], under[1], under[2])));
        }
    return ratios;
}

/// The contrast that nine glyph pixels in ten reach.
double tenthWorst(std::vector<double> ratios) {
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 10, ratios.end());
    return ratios[ratios.size() / 10];
}

/// Whether the label is read where it is: in a scroll view only the panel on show, not the edges of
/// its neighbours that peek in beside it (under the store's chevrons).
bool onShow(engine::Engine& e, const engine::GameObject& label) {
    for (const engine::GameObject* o = &label; o && o->parent(); o = o->parent()) {
        const engine::GameObject* content = o->parent();
        if (!content->parent()) continue;
        const auto* view = content->parent()->getComponent<engine::ScrollView>();
        if (view && view->content.get() == content) return view->panel(view->currentPanel()) == o;
    }
    (void)e;
    return true;
}

struct Scene {
    const char* name;
    /// Sets the preferences the screens are shown with.
    std::function<void(engine::Prefs&)> prefs;
    /// The screens a player meets in it, each brought up from the scene as it loads.
    std::vector<std::pair<std::string, std::function<void(engine::Engine&)>>> screens;
};

} // namespace

// Every text a player can see, on every screen of the menu (its store's panels fresh and with
// everything bought, the mode buttons, the settings with music and sound on and off) and of the two kinds
// of level (play, pause and every end panel), in both themes: against what is drawn behind its glyphs it
// has a contrast of at least 4.5:1 (WCAG's for body text), measured on the screenshot. A text's glyph
// pixels are those that change when the texts are left out; the background is read there from the
// screenshot without texts, and one part in ten may fall short (a gradient, an icon's edge).
TEST(Contrast, EveryTextStandsOutFromWhatIsBehindItOnEveryScreenInBothThemes) {
    std::function<void(engine::Prefs&)> fresh = [](engine::Prefs& p) {
        p.setInt("startMoneyGiven", 1);
        p.setInt("coin", 300);
    };
    std::function<void(engine::Prefs&)> owned = [](engine::Prefs& p) {
        p.setInt("startMoneyGiven", 1);
        p.setInt("coin", 123456);
        p.setInt("level", 30);
        p.setInt("highestScore", 321);
        for (const char* v : {"Helicopter", "Jet", "Rocket", "Stealth", "Sword"})
            p.setInt(std::string(v) + "IsBought", 1);
    };
    auto panels = [](int i) {
        return [i](engine::Engine& e) {
            for (const char* view : {"/Canvas/Vehicles", "/Canvas/Circles"}) {
                auto* scroll = e.findByPath(view)->getComponent<engine::ScrollView>();
                scroll->GoToPanel(std::min(i, scroll->panelCount() - 1));
            }
        };
    };
    std::vector<Scene> scenes;
    for (auto prefs : {fresh, owned}) {
        Scene menu{"Main Menu", prefs, {}};
        for (int i = 0; i < 6; ++i)
            menu.screens.emplace_back("store panel " + std::to_string(i), panels(i));
        scenes.push_back(menu);
    }
    auto settings = [](int music, int sound) {
        return [music, sound](engine::Engine& e) {
            e.prefs().setInt("MusicEnabled", music);
            e.prefs().setInt("SoundEnabled", sound);
            call(e, "/Menu", "OpenSettings");
        };
    };
    scenes.push_back({"Main Menu",
                      fresh,
                      {{"modes", [](engine::Engine& e) { call(e, "/Canvas/Modes/Start", "ShowGameModes"); }},
                       {"settings", settings(1, 1)},
                       {"settings, music and sound off", settings(0, 0)}}});
    auto show = [](const char* path) {
        return [path](engine::Engine& e) { e.findByPath(path)->setActive(true); };
    };
    auto crash = [](engine::Engine& e) { call(e, "/GameManager", "GameOver"); };
    for (const char* level : {"Level Main", "Level 01"}) {
        Scene s{level,
                fresh,
                {{"play", [](engine::Engine&) {}}, {"crash", crash}, {"pause", show("/Canvas/PausePanel")}}};
        if (std::string(level) != "Level Main") {
            s.screens.emplace_back("time up", show("/Canvas/TimePanel"));
            s.screens.emplace_back("level won", show("/Canvas/LevelWonPanel"));
        }
        scenes.push_back(s);
    }

    testsupport::TempDir dir;
    const std::string withTexts = (dir.path() / "a.png").string(), without = (dir.path() / "b.png").string();
    std::vector<std::string> faults;
    int measured = 0;
    engine::LogCapture quiet;
    for (const char* theme : {"Light", "Dark"})
        for (const Scene& scene : scenes)
            for (const auto& [what, bringUp] : scene.screens) {
                // Over a panel that covers the whole screen (the settings, the pause) the panel is all
                // there is to read.
                const std::string under = what.rfind("settings", 0) == 0 ? "/Canvas/SettingsPanel"
                                          : what == "pause"              ? "/Canvas/PausePanel"
                                                                         : "";
                auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
                auto* display = e->addSystem(engine::Display::create(true, 540, 960));
                e->input().setScreenSize(540, 960);
                scene.prefs(e->prefs());
                e->prefs().setString("selectedMode", theme);
                e->prefs().setInt("isChallange", std::string(scene.name) == "Level 01" ? 1 : 0);
                e->loadSceneNow(scene.name);
                // Past the menu's own scroll to the chosen items, half a second in.
                testsupport::runFrames(*e, 40);
                bringUp(*e);
                // Covers gone, panels slid in, views snapped.
                testsupport::runFrames(*e, 90);
                display->draw(*e);
                ASSERT_TRUE(display->saveScreenshot(withTexts));
                std::vector<engine::DrawnText> texts = display->drawnTexts();
                setTexts(*e, false);
                display->draw(*e);
                ASSERT_TRUE(display->saveScreenshot(without));
                setTexts(*e, true);
                testsupport::Shot a(withTexts), b(without);
                ASSERT_TRUE(a.ok() && b.ok());
                for (const engine::DrawnText& t : texts) {
                    const auto* label = t.object->getComponent<engine::Text>();
                    if (!label || label->text.empty() || !onTheInterface(*t.object)) continue;
                    if (!under.empty() && t.object->path().rfind(under, 0) != 0) continue;
                    if (!onShow(*e, *t.object)) continue;
                    std::vector<double> ratios = glyphContrasts(a, b, t, label->color);
                    // A text whose glyphs all lie under something drawn later is not seen.
                    if (ratios.size() < 20) continue;
                    ++measured;
                    double ratio = tenthWorst(ratios);
                    if (ratio < 4.5) {
                        // Looked at again alone, against everything else on the screen: another label
                        // of its colour across its box (one it hides, or hides it) counts no more.
                        auto* own = t.object->getComponent<engine::Text>();
                        own->setEnabled(false);
                        display->draw(*e);
                        ASSERT_TRUE(display->saveScreenshot(without));
                        own->setEnabled(true);
                        testsupport::Shot others(without);
                        ratios = glyphContrasts(a, others, t, label->color);
                        if (ratios.size() < 20) continue;
                        ratio = tenthWorst(ratios);
                    }
                    if (ratio >= 4.5) continue;
                    std::ostringstream s;
                    s.precision(3);
                    s << theme << ", " << scene.name << ", " << what << ": \"" << label->text << "\" ("
                      << t.object->path() << ") " << ratio << ":1";
                    faults.push_back(s.str());
                }
            }
    EXPECT_GT(measured, 250) << "the texts were found and measured";
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
}

namespace {

/// The longest run of pixels along row `y` from `x0` towards `x1` that stand out from `bg` by 3:1
/// (WCAG's for a control's outline).
int longestStandingOut(const testsupport::Shot& s, int y, int x0, int x1, SDL_Color bg) {
    auto lum = [](SDL_Color c) { return luminance(c.r / 255.0, c.g / 255.0, c.b / 255.0); };
    int best = 0, run = 0;
    for (int x = x0; x != x1; x += x1 > x0 ? 1 : -1) {
        run = contrast(lum(s.at(x, y)), lum(bg)) >= 3.0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

} // namespace

// The keyboard's focus ring reads on what it is drawn over: on the settings' white card and on the
// menu's green, a band of it at least 8 pixels thick (on a 1080 x 1920 screen) stands out from the
// colour beside it.
TEST(Contrast, TheFocusRingReadsOnTheWhiteCardsAndOnTheGreen) {
    testsupport::TempDir dir;
    const std::string card = (dir.path() / "card.png").string(), menu = (dir.path() / "menu.png").string();
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setInt("startMoneyGiven", 1);
    // Down shows the focus: on PLAY in the menu, on the light theme's button in the settings.
    auto script = dir.write(
        "s.txt", "60 key Down down\n61 key Down up\n70 screenshot " + menu +
                     "\n80 tap 964 114\n100 key Down down\n101 key Down up\n110 screenshot " + card + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--frames", "111", "--size", "1080x1920", "--prefs", prefs,
                                    "--script", script.string()}),
              0);
    testsupport::Shot onMenu(menu), onCard(card);
    ASSERT_TRUE(onMenu.ok() && onCard.ok());
    // PLAY spans x 90 to 990 round y 1735; the light theme's button x 490 to 710 round y 580.
    EXPECT_GE(longestStandingOut(onMenu, 1735, 89, 40, onMenu.at(20, 1735)), 8);
    EXPECT_GE(longestStandingOut(onCard, 580, 489, 440, onCard.at(420, 580)), 8);
}

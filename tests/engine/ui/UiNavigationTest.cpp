/*
 * Drives keyboard, gamepad and pointer input through a headless engine and checks which object
 * holds the focus and which button gets pressed. Each test builds its own engine and scene,
 * presses keys one frame at a time, then reads the focus from the display's layout and the
 * argument of the last button press from the scene's Probe. The fixture gives each button its own
 * argument where a press is checked, so the number tells which one fired. One test also draws the
 * screen and reads pixels back from a saved image.
 */
#include "engine/ui/UiNavigation.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiInput.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

namespace {

/// The focus fixture headless at 540 x 960 (half a screen pixel per reference pixel), with the display's
/// routing, so keys reach the navigation as a player's do.
struct Focus {
    std::unique_ptr<engine::Engine> e = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
    // Must stay declared after the engine: members are initialised in order of declaration, and
    // this one is built by a call on it.
    engine::Display* display = e->addSystem(engine::Display::create(true, 540, 960));

    Focus() {
        e->input().setScreenSize(540, 960);
        e->loadSceneNow("Focus");
        testsupport::runFrames(*e, 1);
    }
    /// One frame with `key` pressed in it, then released.
    void press(const char* key) {
        // The new input frame has to begin before the key goes down, and the release comes after
        // the engine's frame, so exactly one frame sees the key held.
        e->input().beginFrame();
        e->input().setKey(key, true);
        e->frame(1.0f / 60.0f);
        e->input().setKey(key, false);
    }
    /// The focus as drawn: the object's path, or "" when none shows.
    std::string shown() {
        engine::GameObject* go = display->ui().layout().focus.get();
        return go ? go->path() : "";
    }
    int poked() { return e->findComponent<Probe>()->lastArg; }
    // Needs the loaded scene to hold /Canvas/View with a ScrollView on it, since neither lookup is
    // tested for null.
    engine::ScrollView& view() { return *e->findByPath("/Canvas/View")->getComponent<engine::ScrollView>(); }
};

} // namespace

TEST(UiNavigation, TheFirstKeyShowsTheFocusArrowsMoveItAndEnterPressesIt) {
    Focus f;
    EXPECT_EQ(f.shown(), "") << "nothing shows before a key is pressed";
    f.press("Left");
    EXPECT_EQ(f.shown(), "/Canvas/A") << "the first key only shows the scope's first button";
    f.press("Right");
    EXPECT_EQ(f.shown(), "/Canvas/B");
    f.press("Gamepad Down");
    EXPECT_EQ(f.shown(), "/Canvas/C") << "the d-pad moves it too; C lies below, between A and B";
    f.press("Return");
    EXPECT_EQ(f.poked(), 3);
    f.press("Up");
    f.press("Gamepad A");
    EXPECT_EQ(f.poked(), 1) << "up from C goes to the nearer of the two, the first";

    // Drawn: a dark ring just outside the focused button (A: 100 x 60 screen pixels around (170, 180))
    // and a white one round that, so one of the two reads on whatever lies beneath.
    f.display->draw(*f.e);
    std::string png = (std::filesystem::temp_directory_path() / "towsmash-focus.png").string();
    ASSERT_TRUE(f.display->saveScreenshot(png));
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr);
    // Converting to one known 32-bit format lets the pixel reads below work whatever format the
    // PNG was loaded in.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    auto at = [&](int x, int y) {
        // The pitch is in bytes, so a quarter of it is the row length in four-byte pixels, padding
        // included. The mask drops alpha, leaving 0xRRGGBB.
        return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xffffffu;
    };
    auto dark = [](Uint32 c) { return ((c >> 16) & 0xff) < 40 && ((c >> 8) & 0xff) < 60 && (c & 0xff) < 40; };
    // The button spans x 120 to 220 and y 150 to 210, so 5 pixels out from its top edge is y 145
    // and 11 out is y 139.
    EXPECT_TRUE(dark(at(170, 150 - 5))) << "the dark ring above the button";
    EXPECT_TRUE(dark(at(120 - 5, 180))) << "and beside it";
    EXPECT_EQ(at(170, 150 - 11), 0xffffffu) << "the white ring round it, above";
    EXPECT_EQ(at(120 - 11, 180), 0xffffffu) << "and beside it";
    EXPECT_NE(at(170, 180), 0xffffffu) << "the button itself is not covered";
    SDL_FreeSurface(s);
    std::filesystem::remove(png);

    f.e->input().beginFrame();
    // The point lies outside the focused button, so the focus hides without that button being hit.
    f.e->input().pressPointer({10, 10});
    f.e->frame(1.0f / 60.0f);
    EXPECT_EQ(f.shown(), "") << "a press of the pointer hides it";
}

TEST(UiNavigation, InsideAScrollViewLeftAndRightStepThePanelsAndAPanelWithNothingToPressTakesTheFocus) {
    Focus f;
    // The first Down only makes the focus appear, which leaves two real moves to reach the button
    // on the first panel.
    f.press("Down");
    f.press("Down");
    f.press("Down");
    EXPECT_EQ(f.shown(), "/Canvas/View/Content/P0/Pick");
    f.press("Right");
    EXPECT_EQ(f.view().currentPanel(), 1);
    EXPECT_EQ(f.shown(), "/Canvas/View/Content/P1");
    f.press("Right");
    EXPECT_EQ(f.view().currentPanel(), 2);
    EXPECT_EQ(f.shown(), "/Canvas/View/Content/P2/Pick") << "the same place on the next panel";
    f.press("Right");
    EXPECT_EQ(f.view().currentPanel(), 2) << "the last panel stays";
    f.press("Return");
    EXPECT_EQ(f.poked(), 12);
    f.press("Down");
    EXPECT_EQ(f.shown(), "/Canvas/D") << "up and down leave the view";
}

TEST(UiNavigation, TheTopScopeTakesEscapeAndGivesTheFocusBackWhenItCloses) {
    Focus f;
    f.press("Right");
    // Moving on to the second button matters: were the focus merely reset when the dialog closes,
    // it would land on the first one and the last check would fail.
    f.press("Right");
    EXPECT_EQ(f.shown(), "/Canvas/B");
    f.e->findByPath("/Canvas/Dialog")->setActive(true);
    f.press("Left");
    EXPECT_EQ(f.shown(), "/Canvas/Dialog/Ok") << "the dialog's own first button";
    f.press("Right");
    EXPECT_EQ(f.shown(), "/Canvas/Dialog/Close");
    f.press("Up");
    EXPECT_EQ(f.shown(), "/Canvas/Dialog/Close") << "nothing of the screen beneath is reachable";

    // Written out instead of calling press(), which releases the key: here Escape is still held
    // after the frame, so keyDown() can be false only because the press was consumed.
    f.e->input().beginFrame();
    f.e->input().setKey("Escape", true);
    f.e->frame(1.0f / 60.0f);
    EXPECT_EQ(f.poked(), 99) << "Escape presses the cancel button";
    EXPECT_FALSE(f.e->input().keyDown("Escape")) << "and nothing else hears it";
    f.e->input().setKey("Escape", false);

    f.e->findByPath("/Canvas/Dialog")->setActive(false);
    testsupport::runFrames(*f.e, 1);
    EXPECT_EQ(f.shown(), "/Canvas/B") << "the screen beneath has its focus back";
    // The last argument is already 99 from the dialog, so a repeated press could go unnoticed
    // there; the number of pokes would still change.
    int pokes = f.e->findComponent<Probe>()->pokes;
    f.e->input().beginFrame();
    f.e->input().setKey("Escape", true);
    f.e->frame(1.0f / 60.0f);
    EXPECT_EQ(f.e->findComponent<Probe>()->pokes, pokes) << "a scope without a cancel button presses nothing";
    EXPECT_FALSE(f.e->input().keyDown("Escape")) << "yet keeps Escape from what lies beneath";
}

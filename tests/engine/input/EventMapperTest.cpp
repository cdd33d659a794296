// SDL's events as the window polls them, fed to the input state one by one: where the pointer lands on
// a high-DPI screen, which made-up events are ignored, what a gamepad does, and what is handed back to
// the window.

#include "engine/input/EventMapper.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using engine::EventMapper;
using engine::Input;
using engine::Vec2;
using Action = EventMapper::WindowAction;

namespace {

// Starting from a zeroed event leaves the button's state field at 0 even for a press, so the
// mapper has to tell press from release by the event type. The position is in window points, and a
// which of 0 stands for an ordinary mouse, not the one SDL makes up for touches.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

// SDL gives a touch position as a fraction from 0 to 1, not in points, so the pixel scale passed
// to feed must not be applied to it.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The scancode stays 0, so a key can be recognised by its keycode alone. A nonzero repeat marks
// the presses the system sends while a key is held.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event padButton(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    return e;
}

// The value is SDL's raw signed 16-bit reading, -32768 to 32767, before any dead zone is taken
// off.
SDL_Event padAxis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

/// A window of 540 x 960 points drawn on 1080 x 1920 pixels.
constexpr Vec2 kTwoPixelsAPoint{2.0f, 2.0f};
// Finger fractions are multiplied by this drawable size: (0.5, 0.25) becomes (540, 480).
constexpr int kWidth = 1080, kHeight = 1920;

} // namespace

// One mapper and one input state live through the whole test, so each step starts from what the
// earlier ones left held.
TEST(EventMapper, TheMouseLandsInPixelsAndTheMouseThatATouchMakesUpIsIgnored) {
    EventMapper map;
    Input in;
    in.beginFrame();
    EXPECT_EQ(map.feed(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), in, kTwoPixelsAPoint, kWidth, kHeight),
              Action::None);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.handsActive());
    EXPECT_EQ(in.pointerPosition(), (Vec2{20, 40})) << "window points are two pixels each";
    map.feed(mouseButton(SDL_MOUSEBUTTONUP, 30, 40), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_TRUE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), (Vec2{60, 80})) << "released where the button came up";

    // The new frame drops the left button's press and lift, so the check below can be answered by
    // the right button alone.
    in.beginFrame();
    map.feed(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT), in, kTwoPixelsAPoint, kWidth,
             kHeight);
    EXPECT_FALSE(in.pointerDown()) << "only the left button is the pointer";

    // A finger: its place is a fraction of the drawable; the mouse press SDL makes up for it is not a
    // second press, nor does it move the pointer.
    map.feed(finger(SDL_FINGERDOWN, 4, 0.5f, 0.25f), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition(), (Vec2{540, 480}));
    // The finger stays down across this frame change but its press does not count again, so a
    // pointerDown after it could come only from the made-up mouse event.
    in.beginFrame();
    map.feed(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), in, kTwoPixelsAPoint,
             kWidth, kHeight);
    EXPECT_FALSE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition(), (Vec2{540, 480}));
    map.feed(finger(SDL_FINGERMOTION, 4, 0.25f, 0.5f), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_EQ(in.pointerPosition(), (Vec2{270, 960}));
    map.feed(finger(SDL_FINGERUP, 4, 0.25f, 0.5f), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_TRUE(in.pointerUp());

    // The wheel turned "flipped" (natural scrolling) counts the way the fingers moved.
    in.beginFrame();
    // SDL reports a flipped wheel with its sign reversed, so the mapper negates it: 2 arrives and
    // -2 is stored.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    map.feed(wheel, in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_EQ(in.wheel(), (Vec2{0, -2}));
}

// Keys and window events share feed, and its return value separates them: None when the window has
// nothing to do, otherwise the action it must carry out.
TEST(EventMapper, KeysGoByTheirNamesAndWhatConcernsTheWindowIsHandedBack) {
    EventMapper map;
    Input in;
    in.beginFrame();
    EXPECT_EQ(map.feed(key(SDL_KEYDOWN, SDLK_ESCAPE), in, kTwoPixelsAPoint, kWidth, kHeight), Action::None);
    EXPECT_TRUE(in.keyDown("Escape"));
    in.beginFrame();
    // The release comes first on purpose. With Escape up, a repeat wrongly taken as a press would
    // show up as a held key; with Escape still down, the check could not tell the difference.
    map.feed(key(SDL_KEYUP, SDLK_ESCAPE), in, kTwoPixelsAPoint, kWidth, kHeight);
    map.feed(key(SDL_KEYDOWN, SDLK_ESCAPE, 1), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_FALSE(in.keyHeld("Escape")) << "a key held down repeating is not pressed again";

    EXPECT_EQ(map.feed(key(SDL_KEYDOWN, SDLK_F11), in, kTwoPixelsAPoint, kWidth, kHeight),
              Action::ToggleFullscreen);
    EXPECT_FALSE(in.keyHeld("F11")) << "the window's own key is not the game's";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(map.feed(quit, in, kTwoPixelsAPoint, kWidth, kHeight), Action::Close);
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(map.feed(window, in, kTwoPixelsAPoint, kWidth, kHeight), Action::Close);
    window.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_EQ(map.feed(window, in, kTwoPixelsAPoint, kWidth, kHeight), Action::Resized);
    // Keys were fed earlier in this test, so the resize is sent again in a frame of its own, where
    // nothing else can account for the answer.
    in.beginFrame();
    map.feed(window, in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_FALSE(in.handsActive()) << "the window changing is not the player's hands";
}

// Stick and d-pad feed the same keyboardStick. The stick's last reading has to be remembered
// underneath, because SDL sends an axis event when the value changes, not once a frame.
TEST(EventMapper, TheDpadPressesKeysAndSteersLikeTheStickWhichCountsOncePushedPastAQuarter) {
    EventMapper map;
    Input in;
    in.beginFrame();
    // 6000 of 32767 is about 0.18, short of the quarter at which the stick begins to count.
    map.feed(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 6000), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_FALSE(in.handsActive()) << "a resting stick drifts";
    EXPECT_EQ(in.keyboardStick(), (Vec2{})) << "within the dead zone";
    // Axes arrive one event at a time, so this is combined with the 6000 still stored for x. The
    // stick therefore leans slightly right, and the check asks for y above 0.9, not for exactly 1.
    map.feed(padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767), in, kTwoPixelsAPoint, kWidth, kHeight);
    EXPECT_TRUE(in.handsActive());
    EXPECT_GT(in.keyboardStick().y, 0.9f) << "the gamepad's y runs down, the stick's up";

    // The d-pad wins over the stick while held, and two arrows make a diagonal of length one.
    in.beginFrame();
    map.feed(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT), in, kTwoPixelsAPoint,
             kWidth, kHeight);
    EXPECT_TRUE(in.keyDown("Gamepad Left"));
    // The comparison is exact because the stick is still pushed fully up: any of it mixed in would
    // give a y other than 0.
    EXPECT_EQ(in.keyboardStick(), (Vec2{-1, 0}));
    // Left and down together make (-1, -1), which is scaled to about (-0.71, -0.71).
    map.feed(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN), in, kTwoPixelsAPoint,
             kWidth, kHeight);
    EXPECT_NEAR(in.keyboardStick().length(), 1.0f, 1e-5f);
    EXPECT_LT(in.keyboardStick().y, 0.0f);
    // Both arrows must be let go before the stick counts again. No new axis event follows, so the
    // upward push seen at the end is the reading stored before the d-pad was touched.
    map.feed(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT), in, kTwoPixelsAPoint, kWidth,
             kHeight);
    map.feed(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_DOWN), in, kTwoPixelsAPoint, kWidth,
             kHeight);
    EXPECT_FALSE(in.keyHeld("Gamepad Down"));
    EXPECT_GT(in.keyboardStick().y, 0.9f) << "released, the stick steers again";

    map.feed(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), in, kTwoPixelsAPoint, kWidth,
             kHeight);
    EXPECT_TRUE(in.keyDown("Gamepad A"));
}

#pragma once

#include "engine/core/Bytes.h"
#include "engine/input/Input.h"

#include <string>

namespace engine {

/// Writes a frame's input state (every field of Input) into a recording and reads it back, each
/// frame as its changes from the frame before: a field that stayed as it was costs one bit, a flag
/// that flipped nothing more, a pointer that moved on as it was moving (in whole pixels or
/// sixteenths) a byte an axis. Floats come
/// back bit for bit (a -0 and a NaN too), so a replay sees exactly what the run saw.
class InputCodec {
public:
    /// Whether two states are the same in every field, bit for bit.
    static bool same(const Input& a, const Input& b);
    /// Appends `now` as its changes from `before`; `earlier` is the frame before that (a pointer moving
    /// on as it moved costs least).
    static void write(ByteWriter& out, const Input& now, const Input& before, const Input& earlier);
    /// Reads what write() wrote: `state` holds the frame before and becomes the frame written,
    /// `earlier` is the frame before that. Throws ByteReader::Error for bytes write() cannot have made.
    static void read(ByteReader& in, Input& state, const Input& earlier);
    /// What makes a state one no player's hands can give: a number that is not finite or is far out of
    /// any screen's range (pixels, stick values, wheel notches all stay well inside a million), a
    /// screen size outside 1..100000 pixels. "" when there is nothing. A replay refuses such a state:
    /// a made-up recording must not push absurd numbers into the physics.
    static std::string problem(const Input& state);

private:
    /// Every field of Input, in one fixed order, handed to `f` (from each of the `in`, side by side):
    /// the one list there is. A field added to Input is added here, and from then on it is recorded,
    /// compared and read back (a field of a new type needs its three overloads in InputCodec.cpp).
    template <class F, class... In> static void fields(F&& f, In&... in) {
        f(in.down_...);
        f(in.up_...);
        f(in.held_...);
        f(in.handsActive_...);
        f(in.position_...);
        f(in.wheel_...);
        f(in.width_...);
        f(in.height_...);
        f(in.keys_...);
        f(in.gamepad_...);
        f(in.stick_...);
        f(in.stickOverride_...);
        f(in.primaryFinger_...);
        f(in.fingers_...);
        f(in.pointerOnControl_...);
        f(in.safeArea_.top...);
        f(in.safeArea_.right...);
        f(in.safeArea_.bottom...);
        f(in.safeArea_.left...);
    }
    static int fieldCount();
};

} // namespace engine

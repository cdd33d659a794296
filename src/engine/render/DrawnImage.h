#pragma once

namespace engine {

class GameObject;

/// An image of the user interface as the last frame drew it, for checks that what shows is drawn: the
/// part of it on the screen and not cut away by a scroll view (pixels, y down), and how much of it was
/// drawn. Only images drawn with some opacity are noted; `object` is valid until the next scene change.
struct DrawnImage {
    enum class Shown {
        /// Nothing: no raster or tile of it is made yet, or its file is missing.
        Nothing,
        /// A stand-in while its own is made: a raster of another size, or tiles of another size or the
        /// coarse ones where its own are not made yet.
        StandIn,
        /// From a raster or tiles of the size it is drawn at.
        Whole,
    };
    const GameObject* object = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Shown shown = Shown::Nothing;
};

} // namespace engine

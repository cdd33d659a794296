#pragma once

#include <string>

namespace engine {

/// The attributes of an SVG's opening <svg ...> tag that sizing and re-framing a drawing read: the
/// tag's text from "<svg" up to its '>', with line breaks and tabs made spaces so an attribute is
/// always found after one space.
class SvgHead {
public:
    /// Turns the tag's line breaks and tabs into spaces.
    static void spaceOut(std::string& head);
    /// A length attribute ("600", "600px"), or 0 when it is missing.
    static float length(const std::string& head, const char* name);
    /// The view box (x, y, width, height, in the drawing's own units) into `box`; false, leaving
    /// `box` as it was, when the tag has none.
    static bool viewBox(const std::string& head, float (&box)[4]);
};

} // namespace engine

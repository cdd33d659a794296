/*
 * Reads numbers out of an SVG's opening tag by plain text search, relying on spaceOut having run
 * first.
 */
#include "engine/render/SvgHead.h"

#include <cstdlib>

namespace engine {

void SvgHead::spaceOut(std::string& head) {
    for (char& c : head)
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
}

float SvgHead::length(const std::string& head, const char* name) {
    // The leading space keeps "width" from matching inside "stroke-width"; strtof stops at a unit,
    // so "600px" gives 600.
    const std::string key = std::string(" ") + name + "=\"";
    const auto at = head.find(key);
    if (at == std::string::npos) return 0.0f;
    return std::strtof(head.c_str() + at + key.size(), nullptr);
}

bool SvgHead::viewBox(const std::string& head, float (&box)[4]) {
    const auto at = head.find(" viewBox=\"");
    if (at == std::string::npos) return false;
    const char* p = head.c_str() + at + 10;
    for (float& v : box) {
        char* next = nullptr;
        v = std::strtof(p, &next);
        p = next;
        while (*p == ',' || *p == ' ')
            ++p;
    }
    return true;
}

} // namespace engine

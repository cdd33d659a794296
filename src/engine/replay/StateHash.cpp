/*
 * Reduces the state of a running scene to a number, so that two runs can be compared. check()
 * feeds chosen values straight into the hash and folds the result to 16 bits, while final() hashes
 * the text of a whole state dump. Both depend on order: the same values visited in another
 * sequence give another number.
 */
#include "engine/replay/StateHash.h"

#include "engine/core/Counters.h"
#include "engine/debug/StateDump.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiLayout.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace engine {

namespace {
struct Fnv64 {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ull;
        }
    }
    // Hashes the raw memory, so T must have no padding and the same width on each platform.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
};
} // namespace

std::uint16_t StateHash::check(Engine& engine) {
    Fnv64 f;
    for (std::uint32_t s : engine.random().state())
        f.value(s);
    const Time::Clocks c = engine.time().clocks();
    // Fixed widths: a long is four bytes in the browser and eight on the desktop.
    f.value(static_cast<std::int64_t>(c.frameCount));
    f.value(static_cast<std::int64_t>(c.stepCount));
    f.value(c.time);
    Counters::forEach([&](const std::string&, Counters::Value v) {
        if (auto* i = std::get_if<int*>(&v))
            f.value(static_cast<std::int32_t>(**i));
        else
            f.value(*std::get<float*>(v));
    });
    const std::function<void(GameObject&)> walk = [&](GameObject& go) {
        // An inactive object takes its whole subtree out of the hash.
        if (!go.activeSelf()) return;
        const Vec3 p = go.position();
        const float r = go.rotation();
        f.value(p.x);
        f.value(p.y);
        f.value(r);
        for (const auto& child : go.children())
            walk(*child);
    };
    for (const auto& root : engine.sceneRoots())
        walk(*root);
    // Folds all four 16-bit quarters together, so the high bits count too.
    return static_cast<std::uint16_t>(f.h ^ (f.h >> 16) ^ (f.h >> 32) ^ (f.h >> 48));
}

std::uint64_t StateHash::final(Engine& engine, int width, int height) {
    // Has to come before the dump, which would otherwise hold rectangles laid out for another
    // screen size.
    UiLayout layout;
    layout.build(engine, width, height);
    const std::string dump = StateDump::toJson(engine, StateDump::Scope::Scene);
    Fnv64 f;
    f.bytes(dump.data(), dump.size());
    return f.h;
}

} // namespace engine

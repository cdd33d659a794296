#include "engine/input/InputCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Three overloads per field type: same (bit for bit), put (now, written as a change from before, with
// the frame before that for a guess at where a moving value goes next) and get (read into what held
// the value before). Containers are written whole when they change.

std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

/// A flag or a key's state: the fields are its members' (a key: held, went down this frame).
template <class T>
concept KeyLike = requires(T k) {
    k.held;
    k.pressedThisFrame;
};

bool same(bool a, bool b) {
    return a == b;
}
bool same(int a, int b) {
    return a == b;
}
bool same(long a, long b) {
    return a == b;
}
bool same(float a, float b) {
    return bitsOf(a) == bitsOf(b);
}
bool same(Vec2 a, Vec2 b) {
    return same(a.x, b.x) && same(a.y, b.y);
}
template <KeyLike K> bool same(const K& a, const K& b) {
    return a.held == b.held && a.pressedThisFrame == b.pressedThisFrame;
}
// (Map keys are compared by the map's own lookup.)

// A flag that changed is the other value: nothing more to write.
void put(ByteWriter&, bool, bool, bool) {}
void get(ByteReader&, bool& v, bool) {
    v = !v;
}

void put(ByteWriter& out, int now, int before, int) {
    out.signedVarint(static_cast<std::int64_t>(now) - before);
}
void get(ByteReader& in, int& v, int) {
    const std::int64_t next = static_cast<std::int64_t>(v) + in.signedVarint();
    if (next < INT32_MIN || next > INT32_MAX) throw ByteReader::Error("a whole number in it is out of range");
    v = static_cast<int>(next);
}

// Finger ids are arbitrary numbers: written whole.
void put(ByteWriter& out, long now, long, long) {
    out.signedVarint(now);
}
void get(ByteReader& in, long& v, long) {
    v = static_cast<long>(in.signedVarint());
}

/// Pointer positions are whole pixels (or sixteenths, for touches and scaled screens): those go as the
/// difference from a guess in sixteenths of a pixel, a byte or two. The guess is the frame before, or
/// where the two frames before were heading (a finger dragged across the screen). Anything else goes
/// as its four bytes.
constexpr double kSteps = 16.0;
constexpr double kStepLimit = 1099511627776.0; // 2^40: far past any screen, well inside an int64

bool onGrid(float v) {
    const double s = static_cast<double>(v) * kSteps;
    return std::isfinite(s) && std::fabs(s) < kStepLimit && s == std::floor(s);
}

std::int64_t stepsOf(float v) {
    return static_cast<std::int64_t>(static_cast<double>(v) * kSteps);
}

float fromGrid(std::int64_t steps) {
    return static_cast<float>(static_cast<double>(steps) / kSteps);
}

/// The guess for the value after `before` (on the grid), in steps.
std::int64_t guess(float before, float earlier) {
    return onGrid(earlier) ? 2 * stepsOf(before) - stepsOf(earlier) : stepsOf(before);
}

void put(ByteWriter& out, float now, float before, float earlier) {
    if (onGrid(now) && onGrid(before)) {
        const std::int64_t n = stepsOf(now);
        // A -0 comes back as 0 from the grid: such a value goes whole.
        if (bitsOf(fromGrid(n)) == bitsOf(now)) {
            out.varint(ByteWriter::zigzag(n - guess(before, earlier)) << 1);
            return;
        }
    }
    out.varint(1);
    out.f32(now);
}
void get(ByteReader& in, float& v, float earlier) {
    const std::uint64_t tag = in.varint();
    if (tag & 1) {
        if (tag != 1) throw ByteReader::Error("a number in it has a bad mark");
        v = in.f32();
        return;
    }
    if (!onGrid(v)) throw ByteReader::Error("a number in it changes from one off the pixel grid");
    const std::int64_t steps = guess(v, earlier) + ByteWriter::unzigzag(tag >> 1);
    if (static_cast<double>(steps) >= kStepLimit || static_cast<double>(steps) <= -kStepLimit)
        throw ByteReader::Error("a number in it is out of range");
    v = fromGrid(steps);
}

void put(ByteWriter& out, Vec2 now, Vec2 before, Vec2 earlier) {
    put(out, now.x, before.x, earlier.x);
    put(out, now.y, before.y, earlier.y);
}
void get(ByteReader& in, Vec2& v, Vec2 earlier) {
    get(in, v.x, earlier.x);
    get(in, v.y, earlier.y);
}

template <KeyLike K> void put(ByteWriter& out, const K& now, const K&, const K&) {
    out.byte(static_cast<std::uint8_t>((now.held ? 1 : 0) | (now.pressedThisFrame ? 2 : 0)));
}
template <KeyLike K> void get(ByteReader& in, K& v, const K&) {
    const std::uint8_t b = in.byte();
    if (b > 3) throw ByteReader::Error("a key's state in it is not one");
    v.held = (b & 1) != 0;
    v.pressedThisFrame = (b & 2) != 0;
}

void put(ByteWriter& out, const std::string& now, const std::string&, const std::string&) {
    out.text(now);
}
void get(ByteReader& in, std::string& v, const std::string&) {
    v = in.text(256);
}

template <class T> bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
template <class T>
void put(ByteWriter& out, const std::optional<T>& now, const std::optional<T>& before,
         const std::optional<T>& earlier) {
    out.byte(now ? 1 : 0);
    if (now) put(out, *now, before ? *before : T{}, before && earlier ? *earlier : before ? *before : T{});
}
template <class T> void get(ByteReader& in, std::optional<T>& v, const std::optional<T>& earlier) {
    const std::uint8_t present = in.byte();
    if (present > 1) throw ByteReader::Error("a value in it is neither there nor missing");
    if (!present) {
        v.reset();
        return;
    }
    const T before = v ? *v : T{};
    T value = before;
    get(in, value, v && earlier ? *earlier : before);
    v = value;
}

// A map (the keys held) is written whole when anything in it changed, sorted by key so that the
// same state always makes the same bytes.
template <class K, class V, class... Rest>
bool same(const std::unordered_map<K, V, Rest...>& a, const std::unordered_map<K, V, Rest...>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !same(value, it->second)) return false;
    }
    return true;
}
template <class K, class V, class... Rest>
void put(ByteWriter& out, const std::unordered_map<K, V, Rest...>& now,
         const std::unordered_map<K, V, Rest...>&, const std::unordered_map<K, V, Rest...>&) {
    std::vector<const typename std::unordered_map<K, V, Rest...>::value_type*> sorted;
    for (const auto& entry : now)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    out.varint(sorted.size());
    for (const auto* entry : sorted) {
        put(out, entry->first, K{}, K{});
        put(out, entry->second, V{}, V{});
    }
}
template <class K, class V, class... Rest>
void get(ByteReader& in, std::unordered_map<K, V, Rest...>& v, const std::unordered_map<K, V, Rest...>&) {
    // Each entry takes at least two bytes, which bounds the count by what is left.
    const std::uint64_t n = in.varint(in.left() / 2, "a count of keys");
    v.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
        K key{};
        get(in, key, K{});
        V value{};
        get(in, value, V{});
        v[std::move(key)] = value;
    }
}

// The fingers on the glass are written whole when any of them changed: each one's id, its position
// as a change from the finger in its place the frame before (a thumb moving on costs a byte or two an
// axis), and its flags in one byte.
bool same(const Input::Finger& a, const Input::Finger& b) {
    return a.id == b.id && same(a.position, b.position) && a.pressed == b.pressed &&
           a.released == b.released && a.onControl == b.onControl;
}
bool same(const std::vector<Input::Finger>& a, const std::vector<Input::Finger>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Input::Finger& x, const Input::Finger& y) { return same(x, y); });
}
void put(ByteWriter& out, const std::vector<Input::Finger>& now, const std::vector<Input::Finger>& before,
         const std::vector<Input::Finger>& earlier) {
    out.varint(now.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Vec2 was = i < before.size() ? before[i].position : Vec2{};
        const Vec2 wasBefore = i < earlier.size() ? earlier[i].position : was;
        put(out, now[i].id, 0L, 0L);
        put(out, now[i].position, was, wasBefore);
        out.byte(static_cast<std::uint8_t>((now[i].pressed ? 1 : 0) | (now[i].released ? 2 : 0) |
                                           (now[i].onControl ? 4 : 0)));
    }
}
void get(ByteReader& in, std::vector<Input::Finger>& v, const std::vector<Input::Finger>& earlier) {
    // Each finger takes at least three bytes, which bounds the count by what is left.
    const std::uint64_t n = in.varint(in.left() / 3, "a count of fingers");
    std::vector<Input::Finger> now(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < now.size(); ++i) {
        now[i].position = i < v.size() ? v[i].position : Vec2{};
        const Vec2 wasBefore = i < earlier.size() ? earlier[i].position : now[i].position;
        get(in, now[i].id, 0L);
        get(in, now[i].position, wasBefore);
        const std::uint8_t flags = in.byte();
        if (flags > 7) throw ByteReader::Error("a finger's state in it is not one");
        now[i].pressed = (flags & 1) != 0;
        now[i].released = (flags & 2) != 0;
        now[i].onControl = (flags & 4) != 0;
    }
    v = std::move(now);
}

// What a sane value is: finite numbers well inside a million, screens of a sane size.
constexpr float kLargest = 1.0e6f;
bool sane(bool) {
    return true;
}
bool sane(long) {
    return true;
}
bool sane(float v) {
    return std::isfinite(v) && std::fabs(v) <= kLargest;
}
bool sane(int v) {
    return v >= 0 && v <= 100000;
}
bool sane(Vec2 v) {
    return sane(v.x) && sane(v.y);
}
bool sane(const std::string&) {
    return true;
}
template <KeyLike K> bool sane(const K&) {
    return true;
}
bool sane(const std::vector<Input::Finger>& fingers) {
    return std::all_of(fingers.begin(), fingers.end(),
                       [](const Input::Finger& f) { return sane(f.position); });
}
template <class T> bool sane(const std::optional<T>& v) {
    return !v || sane(*v);
}
template <class K, class V, class... Rest> bool sane(const std::unordered_map<K, V, Rest...>& m) {
    for (const auto& [key, value] : m)
        if (!sane(key) || !sane(value)) return false;
    return true;
}

} // namespace

std::string InputCodec::problem(const Input& state) {
    int i = 0, bad = -1;
    fields(
        [&](const auto& v) {
            if (bad < 0 && !sane(v)) bad = i;
            ++i;
        },
        state);
    if (state.width_ < 1 || state.height_ < 1) bad = 6;
    return bad < 0 ? "" : "input field " + std::to_string(bad) + " in it holds a value no player can give";
}

int InputCodec::fieldCount() {
    static const int n = [] {
        Input probe;
        int count = 0;
        fields([&](auto&) { ++count; }, probe);
        return count;
    }();
    return n;
}

bool InputCodec::same(const Input& a, const Input& b) {
    bool all = true;
    fields([&](const auto& x, const auto& y) { all = all && engine::same(x, y); }, a, b);
    return all;
}

void InputCodec::write(ByteWriter& out, const Input& now, const Input& before, const Input& earlier) {
    std::uint64_t mask = 0;
    int i = 0;
    fields(
        [&](const auto& x, const auto& y) {
            if (!engine::same(x, y)) mask |= std::uint64_t{1} << i;
            ++i;
        },
        now, before);
    out.varint(mask);
    i = 0;
    fields(
        [&](const auto& x, const auto& y, const auto& z) {
            if ((mask >> i) & 1) put(out, x, y, z);
            ++i;
        },
        now, before, earlier);
}

void InputCodec::read(ByteReader& in, Input& state, const Input& earlier) {
    const std::uint64_t mask = in.varint();
    if (mask >> fieldCount()) throw ByteReader::Error("it names an input field this version does not have");
    int i = 0;
    fields(
        [&](auto& v, const auto& e) {
            if ((mask >> i) & 1) get(in, v, e);
            ++i;
        },
        state, earlier);
}

} // namespace engine

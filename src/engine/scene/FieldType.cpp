/*
 * Moves field values between untyped memory, JSON and cloned objects: a field type gets a bare
 * address and casts it to the type it stands for, so the address must really hold that type. Plain
 * values are checked and stored at once, while references to objects or components hand the load
 * context a setter to run once the target is known. Arrays and records hold no values of their own
 * and recurse into the types of their elements and fields. Copying passes a CloneMap down the same
 * recursion, so references inside a cloned tree end up on the clones. The checks count on
 * LoadContext::fail not returning, since the code after them uses the value as if it were good.
 */
#include "engine/scene/FieldType.h"

#include "engine/core/Color.h"
#include "engine/core/DataError.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Assets.h"
#include "engine/scene/ClipRef.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonText.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SpriteRef.h"
#include "engine/scene/Template.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

// An object that was not cloned maps to itself, so a reference leading out of the copied tree
// still points at the same outside object.
GameObject* CloneMap::mapped(GameObject* original) const {
    auto it = objects.find(original);
    return it == objects.end() ? original : it->second;
}

namespace {

// Plain assignment that ignores the clone map. Template fields use it too, so a clone refers to
// the same template as its original.
template <class V> class SimpleFieldType : public FieldType {
public:
    void copy(void* dst, const void* src, const CloneMap&) const override {
        *static_cast<V*>(dst) = *static_cast<const V*>(src);
    }
};

float readNumber(const json& v, LoadContext& ctx) {
    return ctx.toFloat(v);
}

std::string shown(const json& v) {
    return JsonText::excerpt(v);
}

class IntType final : public SimpleFieldType<int> {
public:
    std::string name() const override { return "int"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        // Unsigned, signed and written-as-float whole numbers each have their own way to not fit.
        bool fits = false;
        long long n = 0;
        // Unsigned must be asked first, because is_number_integer is also true for unsigned
        // values. Read as long long, 18446744073709551615 would become -1 and pass the range check
        // below.
        if (v.is_number_unsigned()) {
            fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
            n = fits ? static_cast<long long>(v.get<std::uint64_t>()) : 0;
        } else if (v.is_number_integer()) {
            n = v.get<long long>();
            // Accepts 3.0 as 3, while 3.5 falls through to the error. NaN does not equal itself
            // and falls through as well; infinity gets in here but fails the range test.
            fits = n >= INT_MIN && n <= INT_MAX;
        } else if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>()) {
            const double d = v.get<double>();
            fits = d >= INT_MIN && d <= INT_MAX;
            // Converted only once it is known to fit, since casting an out-of-range double to an
            // integer is undefined behaviour.
            n = fits ? static_cast<long long>(d) : 0;
        } else {
            ctx.fail("expected a whole number, found " + shown(v));
        }
        if (!fits)
            ctx.fail("integer out of range: " + shown(v) + " (an int holds -2147483648 to 2147483647)");
        *static_cast<int*>(dst) = static_cast<int>(n);
    }
    void write(const void* src, json& out) const override { out = *static_cast<const int*>(src); }
};

class FloatType final : public SimpleFieldType<float> {
public:
    std::string name() const override { return "float"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        *static_cast<float*>(dst) = readNumber(v, ctx);
    }
    void write(const void* src, json& out) const override {
        float f = *static_cast<const float*>(src);
        // JSON has no notation for infinity or NaN, so those are written as null.
        out = std::isfinite(f) ? json(f) : json(nullptr);
    }
};

class BoolType final : public SimpleFieldType<bool> {
public:
    std::string name() const override { return "bool"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        if (!v.is_boolean()) ctx.fail("expected true or false, found " + shown(v));
        *static_cast<bool*>(dst) = v.get<bool>();
    }
    void write(const void* src, json& out) const override { out = *static_cast<const bool*>(src); }
};

class StringType final : public SimpleFieldType<std::string> {
public:
    std::string name() const override { return "text"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        if (!v.is_string()) ctx.fail("expected a text, found " + shown(v));
        *static_cast<std::string*>(dst) = v.get<std::string>();
    }
    void write(const void* src, json& out) const override { out = *static_cast<const std::string*>(src); }
};

/// Vectors are [x, y] or [x, y, z]; a Vec3 written as [x, y] gets z = 0.
class Vec2Type final : public SimpleFieldType<Vec2> {
public:
    std::string name() const override { return "vector2"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        // A third element is accepted but not read: [1, 2, 9] gives (1, 2).
        if (!v.is_array() || v.size() < 2 || v.size() > 3) ctx.fail("expected [x, y], found " + shown(v));
        *static_cast<Vec2*>(dst) = {readNumber(v[0], ctx), readNumber(v[1], ctx)};
    }
    void write(const void* src, json& out) const override {
        auto p = *static_cast<const Vec2*>(src);
        out = json::array({p.x, p.y});
    }
};

class Vec3Type final : public SimpleFieldType<Vec3> {
public:
    std::string name() const override { return "vector3"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        if (!v.is_array() || v.size() < 2 || v.size() > 3) ctx.fail("expected [x, y, z], found " + shown(v));
        *static_cast<Vec3*>(dst) = {readNumber(v[0], ctx), readNumber(v[1], ctx),
                                    v.size() == 3 ? readNumber(v[2], ctx) : 0.0f};
    }
    void write(const void* src, json& out) const override {
        auto p = *static_cast<const Vec3*>(src);
        out = json::array({p.x, p.y, p.z});
    }
};

// The value 0 to 15 of a hex digit in either case, or -1 for any other character; test for -1
// before calculating with it.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Colours are [r, g, b] or [r, g, b, a] with channels 0..1, or "#rrggbb" / "#rrggbbaa".
class ColorType final : public SimpleFieldType<Color> {
public:
    std::string name() const override { return "colour"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        Color c;
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            // The length test comes first, so s[0] is not looked at in an empty text. Lengths 7
            // and 9 are the '#' plus three or four digit pairs.
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
                ctx.fail("expected \"#rrggbb\", found " + shown(v));
            // Alpha starts at 1 and stays there when the text has only three pairs.
            float ch[4] = {1, 1, 1, 1};
            // i steps over the pairs, whose digits sit at i + 1 and i + 2. For "#ff8000" it takes
            // 0, 2 and 4, giving 255/255 = 1, 128/255 = about 0.502 and 0.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ctx.fail("bad hex colour " + shown(v));
                ch[i / 2] = (hi * 16 + lo) / 255.0f;
            }
            c = {ch[0], ch[1], ch[2], ch[3]};
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            c = {readNumber(v[0], ctx), readNumber(v[1], ctx), readNumber(v[2], ctx),
                 v.size() == 4 ? readNumber(v[3], ctx) : 1.0f};
        } else {
            ctx.fail("expected a colour [r, g, b, a], found " + shown(v));
        }
        *static_cast<Color*>(dst) = c;
    }
    void write(const void* src, json& out) const override {
        auto c = *static_cast<const Color*>(src);
        // Writes four channels whichever form was read, so a "#rrggbb" colour comes back out as an
        // array.
        out = json::array({c.r, c.g, c.b, c.a});
    }
};

class TemplateType final : public SimpleFieldType<Template> {
public:
    std::string name() const override { return "template"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        auto* t = static_cast<Template*>(dst);
        if (v.is_null()) {
            *t = {};
            return;
        }
        if (!v.is_string()) ctx.fail("expected a template path, found " + shown(v));
        t->path = v.get<std::string>();
        // The template is loaded right here, not deferred like an object reference. A DataError
        // from its own data goes to failWithin, which reports it as part of the current load;
        // other exceptions pass through.
        try {
            t->object = ctx.assets().loadTemplate(t->path);
        } catch (const DataError& e) {
            ctx.failWithin(e);
        }
    }
    void write(const void* src, json& out) const override {
        const auto* t = static_cast<const Template*>(src);
        // Only the path is written; reading it back loads the object again.
        out = t->path.empty() ? json(nullptr) : json(t->path);
    }
};

/// Sprite and clip paths are checked when read so a typo is found at load time, not as a blank
/// sprite later; a missing file is a warning, since the game still runs without it.
template <class R> class PathRefType final : public SimpleFieldType<R> {
public:
    explicit PathRefType(const char* what) : what_(what) {}
    std::string name() const override { return what_; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        auto* r = static_cast<R*>(dst);
        if (v.is_null()) {
            r->path.clear();
            return;
        }
        if (!v.is_string()) ctx.fail(std::string("expected a ") + what_ + " path, found " + shown(v));
        r->path = v.get<std::string>();
        // Unlike a template, nothing is loaded here: the field keeps just the path.
        if (!Assets::isSafePath(r->path)) ctx.fail(std::string("bad ") + what_ + " path " + shown(v));
    }
    void write(const void* src, json& out) const override {
        const auto* r = static_cast<const R*>(src);
        out = r->path.empty() ? json(nullptr) : json(r->path);
    }

private:
    // Serves as the type's name and in its error messages. The text is not owned, so it must
    // outlive this object; string literals do.
    const char* what_;
};

} // namespace

// This and the getters below build their instance on first use, which makes them usable while
// other static objects are still being initialised. The instances are const and shared by all
// fields of the type.
const FieldType* FieldTypeOf<int>::get() {
    static const IntType t;
    return &t;
}
const FieldType* FieldTypeOf<float>::get() {
    static const FloatType t;
    return &t;
}
const FieldType* FieldTypeOf<bool>::get() {
    static const BoolType t;
    return &t;
}
const FieldType* FieldTypeOf<std::string>::get() {
    static const StringType t;
    return &t;
}
const FieldType* FieldTypeOf<Vec2>::get() {
    static const Vec2Type t;
    return &t;
}
const FieldType* FieldTypeOf<Vec3>::get() {
    static const Vec3Type t;
    return &t;
}
const FieldType* FieldTypeOf<Color>::get() {
    static const ColorType t;
    return &t;
}
const FieldType* FieldTypeOf<Template>::get() {
    static const TemplateType t;
    return &t;
}
const FieldType* FieldTypeOf<SpriteRef>::get() {
    static const PathRefType<SpriteRef> t("sprite");
    return &t;
}
const FieldType* FieldTypeOf<ClipRef>::get() {
    static const PathRefType<ClipRef> t("sound clip");
    return &t;
}

// The folder is cut off before the last dot is looked for, so a dot in a folder name does no harm:
// "ui.old/click.v2.wav" gives "click.v2".
std::string ClipRef::name() const {
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Object references.
const ObjectRefFieldType* ObjectRefFieldType::instance() {
    static const ObjectRefFieldType t;
    return &t;
}

void ObjectRefFieldType::read(void* dst, const json& v, LoadContext& ctx) const {
    auto* ref = static_cast<Ref<GameObject>*>(dst);
    if (v.is_null()) {
        ref->reset();
        return;
    }
    if (!v.is_string()) ctx.fail("expected an object path, found " + shown(v));
    // The setter writes to the address it is handed, not to dst, so it does not depend on dst
    // still being valid when it runs.
    ctx.deferReference(v.get<std::string>(),
                       [](void* at, GameObject& go) { *static_cast<Ref<GameObject>*>(at) = &go; });
}

void ObjectRefFieldType::write(const void* src, json& out) const {
    const GameObject* go = static_cast<const Ref<GameObject>*>(src)->get();
    out = go ? json(go->path()) : json(nullptr);
}

void ObjectRefFieldType::copy(void* dst, const void* src, const CloneMap& map) const {
    *static_cast<Ref<GameObject>*>(dst) = map.mapped(static_cast<const Ref<GameObject>*>(src)->get());
}

// Component references.
std::string ComponentRefFieldType::name() const {
    return std::string("reference to ") + targetName();
}

void ComponentRefFieldType::read(void* dst, const json& v, LoadContext& ctx) const {
    if (v.is_null()) {
        set(dst, nullptr);
        return;
    }
    if (!v.is_string()) ctx.fail("expected an object path, found " + shown(v));
    std::string path = v.get<std::string>();
    // path is captured by value because the local is gone by the time the setter may run. ctx is
    // captured by reference, so the context must outlive its deferred setters.
    ctx.deferReference(path, [this, path, &ctx](void* at, GameObject& go) {
        Component* c = findOn(go);
        if (!c) ctx.fail("object '" + JsonText::cut(path) + "' has no " + targetName());
        set(at, c);
    });
}

void ComponentRefFieldType::write(const void* src, json& out) const {
    Component* c = get(src);
    // Only the owning object's path is written, not which component it was; reading picks the
    // component with findOn.
    out = c ? json(c->gameObject().path()) : json(nullptr);
}

void ComponentRefFieldType::copy(void* dst, const void* src, const CloneMap& map) const {
    Component* c = get(src);
    if (!c) {
        set(dst, nullptr);
        return;
    }
    GameObject* original = &c->gameObject();
    GameObject* target = map.mapped(original);
    // The owner was not cloned, so the reference keeps pointing at the original component.
    if (target == original) {
        set(dst, c);
        return;
    }
    // The same component index on the copy.
    const auto& from = original->components();
    // Matches by position, which needs the copy's components to exist already and in the
    // original's order: a reference to components()[2] becomes the copy's components()[2], or null
    // if the copy has fewer.
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i].get() == c) {
            set(dst, i < target->components().size() ? target->components()[i].get() : nullptr);
            return;
        }
    set(dst, nullptr);
}

// Arrays.
void ArrayFieldType::read(void* dst, const json& v, LoadContext& ctx) const {
    if (!v.is_array()) ctx.fail("expected an array, found " + shown(v));
    // Emptied first so that the elements start out new. A record element sets only the fields its
    // JSON names and would otherwise keep leftovers from the array's earlier contents.
    resize(dst, 0);
    resize(dst, v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A reference inside the element calls deferReference without giving an address, so the
        // context has to be told which element is being read. Pair this with leaveElement.
        ctx.enterElement(*this, i);
        element_->read(at(dst, i), v[i], ctx);
        ctx.leaveElement();
    }
}

void ArrayFieldType::write(const void* src, json& out) const {
    // Set before the loop so that an empty array is written as [] and not as null.
    out = json::array();
    for (std::size_t i = 0, n = size(src); i < n; ++i) {
        json e;
        element_->write(at(src, i), e);
        out.push_back(std::move(e));
    }
}

void ArrayFieldType::copy(void* dst, const void* src, const CloneMap& map) const {
    std::size_t n = size(src);
    resize(dst, n);
    // Goes element by element, not by assigning the whole array, so that references inside the
    // elements pass through the map.
    for (std::size_t i = 0; i < n; ++i)
        element_->copy(at(dst, i), at(src, i), map);
}

// Records.
void RecordType::read(void* dst, const json& v, LoadContext& ctx) const {
    if (!v.is_object()) ctx.fail("expected an object with the fields of " + recordName);
    // Walks the JSON's keys, not the record's fields: a field the data leaves out keeps the value
    // it had, and a misspelt key is an error.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const Field* field = nullptr;
        for (const Field& f : fields)
            if (it.key() == f.name) field = &f;
        if (!field) ctx.fail("unknown field '" + JsonText::cut(it.key()) + "' of " + recordName);
        ctx.push(it.key());
        ctx.readField(*field, recordName, dst, it.value());
        ctx.pop();
    }
}

void RecordType::write(const void* src, json& out) const {
    out = json::object();
    // The const_cast is there because Field::address takes a mutable pointer; the record is only
    // read. out[f.name] creates the entry that the field's type then fills.
    for (const Field& f : fields)
        f.type->write(f.address(const_cast<void*>(src)), out[f.name]);
}

void RecordType::copy(void* dst, const void* src, const CloneMap& map) const {
    for (const Field& f : fields)
        f.type->copy(f.address(dst), f.address(const_cast<void*>(src)), map);
}

} // namespace engine

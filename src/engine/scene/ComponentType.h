#pragma once

#include "engine/scene/FieldType.h"

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class GameObject;

/// One registered field: a name, how its value type is read, dumped and copied, and where it lives.
struct Field {
    const char* name;
    const FieldType* type;
    void* (*address)(void* self);
    /// The values scene data may give an int or float field; anything outside is refused at load.
    double least = -std::numeric_limits<double>::infinity();
    double most = std::numeric_limits<double>::infinity();
    /// A text that the state dump shows masked, as logs do (an identifier of the game's accounts).
    bool secret = false;
    /// State the class keeps for itself, set by its constructor and its code (a list it builds, what
    /// it found, a colour it fixes): the state dump shows it, scene and template data may not set it.
    bool runtime = false;
    /// A rule scene data must keep, checked once a load has resolved every reference: given the value
    /// and the object of its component, what is wrong with it, or nothing.
    std::string (*rule)(const void* value, const GameObject& owner) = nullptr;
};

/// The argument of a bound operation, as written in a click list, an animation event or a named call.
struct OpArg {
    enum class Kind { None, Int, Float, Text };
    Kind kind = Kind::None;
    int i = 0;
    float f = 0.0f;
    std::string text;
};

/// A public operation bound by name (click lists, animation events, delayed and repeated calls).
struct Operation {
    const char* name;
    OpArg::Kind arg;
    void (*invoke)(void* self, const OpArg& arg);
};

/// Hooks a component class overrides; the engine only calls what a class has.
enum HookBits : unsigned {
    kHookFrame = 1u << 0,
    kHookPhysicsStep = 1u << 1,
    kHookContact = 1u << 2,
    /// Not a call: the class roots a user interface (a canvas). Objects count these beneath them like
    /// the hooks, so the layout finds its canvases without visiting every enemy.
    kHookUiRoot = 1u << 3,
    /// OnTransformChanged: the class mirrors the object's world transform somewhere (a physics body).
    kHookTransform = 1u << 4,
};
/// How many bits of HookBits there are.
inline constexpr int kHookBitCount = 5;

namespace detail {
template <class T, auto M> void* fieldAddress(void* self) {
    return &(static_cast<T*>(self)->*M);
}

template <class R> struct RuleTraits;
template <class V> struct RuleTraits<std::string (*)(const V&, const GameObject&)> { using Value = V; };
template <auto R> std::string checkRule(const void* value, const GameObject& owner) {
    using V = typename RuleTraits<decltype(R)>::Value;
    return R(*static_cast<const V*>(value), owner);
}

template <class T> struct OpTraits;
template <class C> struct OpTraits<void (C::*)()> { static constexpr OpArg::Kind kind = OpArg::Kind::None; };
template <class C> struct OpTraits<void (C::*)(int)> {
    static constexpr OpArg::Kind kind = OpArg::Kind::Int;
};
template <class C> struct OpTraits<void (C::*)(float)> {
    static constexpr OpArg::Kind kind = OpArg::Kind::Float;
};
template <class C> struct OpTraits<void (C::*)(const std::string&)> {
    static constexpr OpArg::Kind kind = OpArg::Kind::Text;
};
template <class C> struct OpTraits<void (C::*)(std::string)> {
    static constexpr OpArg::Kind kind = OpArg::Kind::Text;
};

template <class T, auto M> void invokeOp(void* self, const OpArg& arg) {
    T* t = static_cast<T*>(self);
    constexpr OpArg::Kind kind = OpTraits<decltype(M)>::kind;
    if constexpr (kind == OpArg::Kind::None)
        (t->*M)();
    else if constexpr (kind == OpArg::Kind::Int)
        (t->*M)(arg.i);
    else if constexpr (kind == OpArg::Kind::Float)
        (t->*M)(arg.f);
    else
        (t->*M)(arg.text);
}
} // namespace detail

/// Collects a class's fields and operations from its `describe` function; the one table of names.
template <class T> class TypeBuilder {
public:
    TypeBuilder(std::vector<Field>& fields, std::vector<Operation>* ops) : fields_(fields), ops_(ops) {}

    /// Registers a field by name; M is a pointer to a data member of T or of a base of T.
    template <auto M> TypeBuilder& field(const char* name) {
        using V = std::remove_cvref_t<decltype(std::declval<T&>().*M)>;
        fields_.push_back({name, fieldTypeOf<V>(), &detail::fieldAddress<T, M>});
        return *this;
    }

    /// Holds the field registered last (an int or a float) to [least, most] when scene data sets it, so
    /// a count that would make a load hang, or a size nothing can show, is refused with its place.
    TypeBuilder& within(double least, double most) {
        fields_.back().least = least;
        fields_.back().most = most;
        return *this;
    }

    /// Holds the field registered last to a rule, a function `std::string (const V& value, const
    /// GameObject& owner)` that says what is wrong with a value scene data gave it (a total too large
    /// to load, an object that cannot be its own partner), or nothing. It is checked once the load has
    /// resolved every reference, and a complaint stops the load at the place the value was written.
    template <auto R> TypeBuilder& rule() {
        fields_.back().rule = &detail::checkRule<R>;
        return *this;
    }

    /// Marks the field registered last (a text) as a secret: the state dump shows it masked.
    TypeBuilder& secret() {
        fields_.back().secret = true;
        return *this;
    }

    /// Marks the field registered last as runtime state: the class sets it itself, the state dump
    /// shows it, and scene or template data that sets it is refused at its place, naming the field.
    TypeBuilder& runtime() {
        fields_.back().runtime = true;
        return *this;
    }

    /// Registers a public operation by name; it takes no argument, an int, a float or a text.
    template <auto M> TypeBuilder& op(const char* name) {
        ops_->push_back({name, detail::OpTraits<decltype(M)>::kind, &detail::invokeOp<T, M>});
        return *this;
    }

private:
    std::vector<Field>& fields_;
    std::vector<Operation>* ops_;
};

/// The description of a component class: its name, how to make one, its fields and operations.
class ComponentType {
public:
    std::string name;
    std::vector<Field> fields;
    std::vector<Operation> operations;
    unsigned hooks = 0;
    std::unique_ptr<Component> (*create)() = nullptr;
    void* (*self)(Component*) = nullptr;

    const Field* findField(std::string_view fieldName) const;
    const Operation* findOperation(std::string_view opName) const;

    /// The registered type with this name, or null.
    static const ComponentType* find(std::string_view typeName);
    /// Every registered type, sorted by name.
    static std::vector<const ComponentType*> all();
    /// Adds a type to the registry; called by ENGINE_REGISTER_COMPONENT at start-up.
    static bool add(const ComponentType& type);

    template <class T> static ComponentType make(const char* typeName);
};

/// A plain record type (a struct held by value in a component, such as a spawn area). Data sets the
/// fields it names; the others keep what they held.
class RecordType final : public FieldType {
public:
    std::string recordName;
    std::vector<Field> fields;
    std::string name() const override { return recordName; }
    void read(void* dst, const nlohmann::json& value, LoadContext& ctx) const override;
    void write(const void* src, nlohmann::json& out) const override;
    void copy(void* dst, const void* src, const CloneMap& map) const override;
    bool setsOnlyWhatIsWritten() const override { return true; }
};

template <class V>
concept Record = requires(TypeBuilder<V>& b) {
    V::describe(b);
}
&&!std::is_base_of_v<Component, V>;

template <Record V> struct FieldTypeOf<V> {
    static const FieldType* get() {
        static const RecordType type = [] {
            RecordType t;
            t.recordName = V::recordName;
            TypeBuilder<V> b(t.fields, nullptr);
            V::describe(b);
            return t;
        }();
        return &type;
    }
};

} // namespace engine

/// In a component class body: declares what the registry needs.
#define ENGINE_COMPONENT(T)                                                                                  \
public:                                                                                                      \
    static const ::engine::ComponentType& staticType();                                                      \
    const ::engine::ComponentType& type() const override {                                                   \
        return staticType();                                                                                 \
    }                                                                                                        \
    static constexpr const char* staticTypeName() {                                                          \
        return #T;                                                                                           \
    }                                                                                                        \
    static void describe(::engine::TypeBuilder<T>& t);                                                       \
                                                                                                             \
private:

/// In the component's .cpp: registers the class under its own name.
#define ENGINE_REGISTER_COMPONENT(T)                                                                         \
    const ::engine::ComponentType& T::staticType() {                                                         \
        static const ::engine::ComponentType type = ::engine::ComponentType::make<T>(#T);                    \
        return type;                                                                                         \
    }                                                                                                        \
    [[maybe_unused]] static const bool registered##T = ::engine::ComponentType::add(T::staticType());

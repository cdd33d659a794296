#pragma once

#include "engine/core/Check.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

class Component;
class ComponentType;
class GameObject;
class LoadContext;
class RecordType;

/// What a clone maps: every object of the copied tree to its copy, so references inside a template
/// point into the new copy rather than back at the template.
struct CloneMap {
    std::map<const GameObject*, GameObject*> objects;
    GameObject* mapped(GameObject* original) const;
};

/// How one C++ value type is loaded from scene data, written to the state dump and copied when a
/// template is copied. One instance per value type; `fieldTypeOf<V>()` finds it.
class FieldType {
public:
    virtual ~FieldType() = default;
    /// A short name for messages and docs ("int", "object", "array of float").
    virtual std::string name() const = 0;
    /// Sets the value at `dst` from scene data; throws DataError with a message naming the problem.
    virtual void read(void* dst, const nlohmann::json& value, LoadContext& ctx) const = 0;
    /// The value at `src` as dump JSON.
    virtual void write(const void* src, nlohmann::json& out) const = 0;
    /// Copies the value, remapping references into the copied tree.
    virtual void copy(void* dst, const void* src, const CloneMap& map) const = 0;
    /// Whether data sets only the parts of the value it names and leaves the rest (a record), rather
    /// than replacing the value whole.
    virtual bool setsOnlyWhatIsWritten() const { return false; }
};

template <class V> struct FieldTypeOf; // specialised below and by asset and record types

/// The field type of a value type.
template <class V> const FieldType* fieldTypeOf() {
    return FieldTypeOf<V>::get();
}

/// Built-in value types, defined in FieldType.cpp.
#define ENGINE_BUILTIN_FIELD(V)                                                                              \
    template <> struct FieldTypeOf<V> { static const FieldType* get(); };
ENGINE_BUILTIN_FIELD(int)
ENGINE_BUILTIN_FIELD(float)
ENGINE_BUILTIN_FIELD(bool)
ENGINE_BUILTIN_FIELD(std::string)
#undef ENGINE_BUILTIN_FIELD

/// References to scene objects, written in scene data as object paths.
class ObjectRefFieldType : public FieldType {
public:
    static const ObjectRefFieldType* instance();
    std::string name() const override { return "object"; }
    void read(void* dst, const nlohmann::json& value, LoadContext& ctx) const override;
    void write(const void* src, nlohmann::json& out) const override;
    void copy(void* dst, const void* src, const CloneMap& map) const override;
};

class GameObject;
template <> struct FieldTypeOf<Ref<GameObject>> {
    static const FieldType* get() { return ObjectRefFieldType::instance(); }
};

/// References to a component, written as the path of its object; the first component of the right type
/// on that object is taken.
class ComponentRefFieldType : public FieldType {
public:
    std::string name() const override;
    void read(void* dst, const nlohmann::json& value, LoadContext& ctx) const override;
    void write(const void* src, nlohmann::json& out) const override;
    void copy(void* dst, const void* src, const CloneMap& map) const override;

protected:
    virtual Component* findOn(GameObject& object) const = 0;
    virtual Component* get(const void* src) const = 0;
    virtual void set(void* dst, Component* c) const = 0;
    virtual const char* targetName() const = 0;
};

template <class T> class ComponentRefFieldTypeOf final : public ComponentRefFieldType {
protected:
    Component* findOn(GameObject& object) const override;
    Component* get(const void* src) const override { return static_cast<const Ref<T>*>(src)->get(); }
    void set(void* dst, Component* c) const override { *static_cast<Ref<T>*>(dst) = static_cast<T*>(c); }
    const char* targetName() const override { return T::staticTypeName(); }
};

/// Arrays of any field type, written as JSON arrays. An array in data is the whole list: its elements
/// start from their defaults, whatever a list written before it (a base's) held.
class ArrayFieldType : public FieldType {
public:
    explicit ArrayFieldType(const FieldType* element) : element_(element) {}
    std::string name() const override { return "array of " + element_->name(); }
    void read(void* dst, const nlohmann::json& value, LoadContext& ctx) const override;
    void write(const void* src, nlohmann::json& out) const override;
    void copy(void* dst, const void* src, const CloneMap& map) const override;

    /// The number of elements of the array at `array`.
    std::size_t count(const void* array) const { return size(array); }
    /// Element `i` of the array at `array` (i below count).
    void* element(void* array, std::size_t i) const {
        ENGINE_CHECK(i < size(array),
                     "element i of an array is there for i below count(array); ask count first");
        return at(array, i);
    }
    /// The field type of the elements.
    const FieldType* elementType() const { return element_; }

protected:
    virtual std::size_t size(const void* array) const = 0;
    virtual void resize(void* array, std::size_t n) const = 0;
    virtual void* at(void* array, std::size_t i) const = 0;
    virtual const void* at(const void* array, std::size_t i) const = 0;
    const FieldType* element_;
};

template <class E> class VectorFieldType final : public ArrayFieldType {
public:
    VectorFieldType() : ArrayFieldType(fieldTypeOf<E>()) {}

protected:
    std::size_t size(const void* a) const override { return static_cast<const std::vector<E>*>(a)->size(); }
    void resize(void* a, std::size_t n) const override { static_cast<std::vector<E>*>(a)->resize(n); }
    void* at(void* a, std::size_t i) const override { return &(*static_cast<std::vector<E>*>(a))[i]; }
    const void* at(const void* a, std::size_t i) const override {
        return &(*static_cast<const std::vector<E>*>(a))[i];
    }
};

template <class E> struct FieldTypeOf<std::vector<E>> {
    static const FieldType* get() {
        static const VectorFieldType<E> type;
        return &type;
    }
};

/// Fixed types whose layout is known to the loader by name (vectors, colours); defined in FieldType.cpp.
struct Vec2;
struct Vec3;
struct Color;
template <> struct FieldTypeOf<Vec2> { static const FieldType* get(); };
template <> struct FieldTypeOf<Vec3> { static const FieldType* get(); };
template <> struct FieldTypeOf<Color> { static const FieldType* get(); };

} // namespace engine

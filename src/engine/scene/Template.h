#pragma once

#include "engine/scene/FieldType.h"

#include <string>

namespace engine {

class GameObject;

/// An object template loaded by asset path ("player/Tank" is assets/player/Tank.json). All handles to
/// one path share one template object, so values written on it carry into later copies.
struct Template {
    std::string path;
    GameObject* object = nullptr;

    explicit operator bool() const { return object != nullptr; }
    GameObject* operator->() const { return object; }
};

template <> struct FieldTypeOf<Template> { static const FieldType* get(); };

} // namespace engine

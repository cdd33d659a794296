#pragma once

#include "engine/core/Check.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Engine;
class PoseJournal;
struct Affine2;

/// A scene object: name, tag, active flag, a place in the hierarchy, a transform and components.
/// Objects of a live scene belong to the engine; objects of a template belong to the template cache
/// and never get engine calls.
class GameObject : public Trackable {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    /// The object's own active flag.
    bool activeSelf() const { return active_; }
    /// Active itself and all its parents: only such objects get calls, draw and are found by searches.
    bool activeInHierarchy() const;
    /// Active in the hierarchy and not part of a user interface (no enabled canvas on it or above it):
    /// what the world's drawing shows and moves smoothly between physics steps.
    bool drawnInWorld() const;
    /// Activates or deactivates; first activation in a live scene runs OnCreate of its components.
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    /// The i-th child in hierarchy order, or null.
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    /// Moves this object under `parent` (null: a root of its scene) as its last child. With
    /// `keepWorld` the world position, rotation and scale stay as they are.
    void setParent(GameObject* parent, bool keepWorld = true);
    /// The path from the scene root, such as "/Canvas/CrashPanel/Score".
    std::string path() const;
    /// A descendant by a relative path of names ("Panel/Score"), or null.
    GameObject* find(std::string_view relativePath) const;

    // Transform. Positions in world units, rotations about z in degrees counter-clockwise.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    /// World position.
    Vec3 position() const;
    void setPosition(Vec3 p);
    /// World rotation in degrees, in [0, 360).
    float rotation() const;
    void setRotation(float degrees);
    /// Turns the object by `degrees` about z.
    void rotate(float degrees) { setLocalRotation(localRotation_ + degrees); }
    /// The product of all scales up the hierarchy.
    Vec3 lossyScale() const;
    /// A point in this object's frame (its position, rotation and scale) in world coordinates.
    Vec3 transformPoint(Vec3 local) const;
    /// A world point in this object's frame.
    Vec3 inverseTransformPoint(Vec3 world) const;
    /// The object's local up axis in world space: (-sin θ, cos θ) for rotation θ.
    Vec2 up() const;

    /// Grows whenever this object's or any parent's transform changes; lets physics see moves.
    unsigned transformVersion() const;
    /// Writes the world position and rotation without counting it as a move (physics write-back).
    void setPoseFromPhysics(Vec2 position, float degrees);

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Adds a component of a registered type; in a live scene its OnCreate runs at once.
    Component* addComponent(const ComponentType& type);
    template <class T> T* addComponent() { return static_cast<T*>(addComponent(T::staticType())); }
    /// The first component of type T (or derived from it), or null.
    template <class T> T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    /// The first T on this object or beneath it, in hierarchy order (inactive objects included when
    /// `includeInactive`).
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (const auto& c : children_)
            if (includeInactive || c->activeSelf())
                if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !active_) return;
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        for (const auto& c : children_)
            c->getComponentsInChildren<T>(out, includeInactive);
    }

    /// `c` as a T, or null when it is none (as dynamic_cast answers). A final class that registers itself
    /// is its own type record, so comparing records answers without walking the class tree; the
    /// interface looks up its buttons and layouts this way many times a frame.
    template <class T> static T* componentAs(Component* c) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_final_v<U> &&
                      std::is_same_v<decltype(&U::type), const ComponentType& (U::*)() const>)
            return &c->type() == &U::staticType() ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }

    /// Whether a component of this object or of any descendant, active or not, has the hook (one bit of
    /// HookBits). Walks skip the subtrees that answer no.
    bool subtreeHas(unsigned hookBit) const { return subtreeHooks_[std::countr_zero(hookBit)] != 0; }
    /// subtreeHas of the i-th child, read from this object's own list of its children's hooks: a walk
    /// over ten thousand children with nothing to call reads ten thousand bytes in a row, not ten
    /// thousand objects.
    bool childSubtreeHas(std::size_t i, unsigned hookBit) const { return (childHookBits_[i] & hookBit) != 0; }
    /// The first child at `i` or after whose subtree has the hook, or children().size() when none has:
    /// a walk visits only those, and skips eight children with nothing at a time.
    std::size_t nextChildWith(std::size_t i, unsigned hookBit) const;
    /// Whether any child's subtree has the hook: the object's own count less its own components'. A
    /// crowd of children with nothing to call is skipped without looking at one of them.
    bool childrenHave(unsigned hookBit) const;
    /// The hooks of the i-th component (Component::hooks). The object keeps those of its first few
    /// components itself, so a walk or a contact call passes over the components without the hook
    /// (an enemy's sprite, body and collider) without reading them.
    unsigned componentHooks(std::size_t i) const {
        return i < ownHooks_.size() ? ownHooks_[i] : components_[i]->hooks();
    }

    /// The engine of the live scene, or null for a template object.
    Engine* engine() const { return engine_; }
    /// Whether the object is to go at the end of the frame (Engine::destroy).
    bool destroyRequested() const { return destroyRequested_; }

    /// Deep copy of this object and its descendants: fields copied through the registry, references
    /// inside the tree remapped to the copies. The copy belongs to no engine yet.
    std::unique_ptr<GameObject> clone() const;

private:
    // What only the engine does to objects: the frame and the scene (Engine), the loader that builds
    // them (SceneLoader). Game code goes through setActive, setParent, addComponent and Engine::destroy,
    // which run the calls these leave out.
    friend class Engine;
    friend class SceneLoader;
    /// Makes this subtree part of `engine`'s live scene (a new one is noted in its pose journal).
    void bindEngine(Engine* engine);
    void markDestroyRequested() { destroyRequested_ = true; }
    std::unique_ptr<GameObject> detachChild(GameObject* child);
    void adoptChild(std::unique_ptr<GameObject> child);
    std::unique_ptr<Component> detachComponent(Component* c);
    void appendComponent(std::unique_ptr<Component> c);
    /// Sets the active flag and nothing else (no OnCreate, no activation calls).
    void setActiveFlag(bool active) { active_ = active; }
    /// The objects and components of a copy, without their fields (clone's first pass).
    static std::unique_ptr<GameObject> cloneShape(const GameObject& src, CloneMap& map);

    friend class PoseJournal;
    friend class Component;
    /// The hooks of `c`, one of this object's components, went from `before` to `after`: the counts
    /// here and above follow.
    void hooksChanged(const Component& c, unsigned before, unsigned after);
    /// Copies the hooks of components `from` on into ownHooks_.
    void keepOwnHooks(std::size_t from);
    /// Tells the engine's pose journal, before a change of this object's own pose.
    void willMove();
    /// Tells the engine's pose journal, before a change that may show or hide this subtree.
    void willChangeWhatIsDrawn();
    void bindSubtree(Engine* engine);
    void invalidateWorld();
    /// OnTransformChanged for every component here and beneath that has it.
    void tellTransformChanged();
    Affine2 localToWorld() const;
    /// Adds (sign +1) or removes (-1) hook counts here and in every ancestor.
    void countHooks(const std::array<std::uint32_t, kHookBitCount>& counts, int sign);
    static std::array<std::uint32_t, kHookBitCount> countsOf(unsigned hooks);
    static_assert(kHookBitCount <= 8, "childHookBits_ holds a subtree's hooks in one byte");
    /// One bit of HookBits for each hook this subtree holds.
    std::uint8_t hookBits() const;

    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroyRequested_ = false;
    GameObject* parent_ = nullptr;
    Engine* engine_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    /// hookBits() of each child, in the children's order.
    std::vector<std::uint8_t> childHookBits_;
    /// Where this object sits in its parent's children.
    std::size_t indexInParent_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    /// The hooks of the first components, as componentHooks() reads them (0 past the last).
    std::array<std::uint8_t, 8> ownHooks_{};
    Vec3 localPosition_;
    float localRotation_ = 0.0f;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    unsigned localVersion_ = 0;
    /// Where the engine's pose journal holds this object's note, or -1.
    std::int32_t poseNote_ = -1;
    /// Per hook bit, the components in this subtree that have it.
    std::array<std::uint32_t, kHookBitCount> subtreeHooks_{};
};

template <class T> Component* ComponentRefFieldTypeOf<T>::findOn(GameObject& object) const {
    return object.getComponent<T>();
}

inline Engine& Component::engine() const {
    ENGINE_CHECK(
        owner_ && owner_->engine(),
        "engine() is for components of live scene objects; a template's have none: copy the template "
        "into the scene (Engine::instantiate) and use the copy");
    return *owner_->engine();
}

} // namespace engine

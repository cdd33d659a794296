#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/ComponentType.h"

namespace engine {

class Collider2D;
class Engine;
class GameObject;

/// Base of every behaviour and engine component on a scene object. The engine calls the hooks below;
/// a class only gets the calls it overrides (frame, physics step and contacts are opt-in by overriding).
/// All hooks run on the main thread, never during another hook.
class Component : public Trackable {
public:
    virtual ~Component() = default;
    virtual const ComponentType& type() const = 0;

    /// The object this component is on.
    GameObject& gameObject() const { return *owner_; }
    /// The engine running the scene. Only valid on live scene objects (not on templates).
    Engine& engine() const;

    /// Whether the component takes part: disabled behaviours get no frame or step calls, disabled
    /// renderers draw nothing, disabled colliders touch nothing.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    /// Whether OnFrame is called (when the class overrides it; on by default, and again in a copy). A
    /// component with nothing to do until something happens to it (a contact, a call) turns its frame
    /// calls off meanwhile, from OnCreate on, and costs the frame nothing; everything else about it stays
    /// as it is. No effect on a class without OnFrame.
    void wantFrameCalls(bool wanted);
    bool wantsFrameCalls() const { return (hooks_ & kHookFrame) != 0; }

    /// Once, when the object is first active in a live scene, right after its fields are set. At a
    /// scene load every object of the scene exists, but their OnCreate may not have run yet. Objects
    /// created here (from templates) get their own OnCreate before this call returns.
    virtual void OnCreate() {}
    /// Once, before the component's first physics step or frame call. Every OnCreate of the scene (and
    /// of objects created before it) has run, so searches by tag find what the scene made.
    virtual void OnStart() {}
    /// Every frame, in hierarchy order, after the physics steps of the frame.
    virtual void OnFrame() {}
    /// Every fixed physics step (0.02 s of game time), before the physics world steps.
    virtual void OnPhysicsStep() {}
    /// A trigger contact with `other` began in the last physics step. Changes to bodies and colliders
    /// made here apply at the next step.
    virtual void OnContactBegin(Collider2D& other) { (void)other; }
    /// A trigger contact with `other` went on through the last physics step.
    virtual void OnContactPersist(Collider2D& other) { (void)other; }
    /// A trigger contact with `other` ended (also when either collider was disabled or destroyed).
    virtual void OnContactEnd(Collider2D& other) { (void)other; }
    /// The object became active in the hierarchy (also right after OnCreate).
    virtual void OnActivate() {}
    /// The object stopped being active in the hierarchy.
    virtual void OnDeactivate() {}
    /// The component or its object is being destroyed, at the end of the frame.
    virtual void OnDestroy() {}
    /// `enabled` changed.
    virtual void OnEnabledChanged() {}
    /// The object's world transform changed, at once: its own or a parent's by code, or a parent's by a
    /// physics write-back (its own write-back is not told). For engine components that mirror the
    /// transform elsewhere and look at it again only when told. Also called on components of objects
    /// that are not live or not yet created.
    virtual void OnTransformChanged() {}

    /// Whether the engine has called OnCreate.
    bool created() const { return created_; }
    /// Whether the engine has called OnStart.
    bool started() const { return started_; }
    /// The hooks of this component's class, kept here so walks over thousands of objects need no
    /// virtual call to skip what has none; less the frame call while it is not wanted.
    unsigned hooks() const { return hooks_; }
    /// Whether the component is to go at the end of the frame (Engine::destroy).
    bool destroyRequested() const { return destroyRequested_; }

private:
    // What the engine notes as it runs the component, and nothing else may: the frame (Engine) and the
    // object it is put on (GameObject).
    friend class Engine;
    friend class GameObject;
    void markCreated() { created_ = true; }
    void markStarted() { started_ = true; }
    void attach(GameObject* owner) {
        owner_ = owner;
        hooks_ = type().hooks;
    }
    void markDestroyRequested() { destroyRequested_ = true; }

    GameObject* owner_ = nullptr;
    unsigned hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool destroyRequested_ = false;
};

template <class T> ComponentType ComponentType::make(const char* typeName) {
    ComponentType t;
    t.name = typeName;
    if constexpr (!std::is_abstract_v<T>) t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    // A hook is overridden when naming it through T no longer names Component's own.
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), decltype(&Component::OnFrame)>)
        t.hooks |= kHookFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), decltype(&Component::OnPhysicsStep)>)
        t.hooks |= kHookPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::OnContactBegin), decltype(&Component::OnContactBegin)> ||
                  !std::is_same_v<decltype(&T::OnContactPersist), decltype(&Component::OnContactPersist)> ||
                  !std::is_same_v<decltype(&T::OnContactEnd), decltype(&Component::OnContactEnd)>)
        t.hooks |= kHookContact;
    if constexpr (requires { T::kRootsUserInterface; }) t.hooks |= kHookUiRoot;
    if constexpr (!std::is_same_v<decltype(&T::OnTransformChanged), decltype(&Component::OnTransformChanged)>)
        t.hooks |= kHookTransform;
    TypeBuilder<T> builder(t.fields, &t.operations);
    T::describe(builder);
    return t;
}

template <class T>
requires std::is_base_of_v<Component, T>
struct FieldTypeOf<Ref<T>> {
    static const FieldType* get() {
        static const ComponentRefFieldTypeOf<T> type;
        return &type;
    }
};

} // namespace engine

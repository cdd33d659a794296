#pragma once

#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;

namespace engine {

/// Base of the 2D colliders. A collider joins the Rigidbody2D of its own object, or a static body of
/// its own when the object has none. Its shape follows the object's world scale.
class Collider2D : public Component {
public:
    ~Collider2D() override;
    /// Colliders destroyed so far in this process: what holds plain pointers to colliders knows from
    /// it whether any may have gone.
    static std::uint64_t destroyedSoFar() { return destroyed_; }

    /// A trigger reports contacts and pushes nothing.
    bool isTrigger = false;
    /// Shape offset in the object's frame, in world units before scale.
    Vec2 offset;

    template <class B> static void describeBase(B& t) {
        t.template field<&Collider2D::isTrigger>("isTrigger").template field<&Collider2D::offset>("offset");
    }

    /// Marks the shape for rebuilding at the next physics step (after changing its data).
    void shapeChanged();

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;
    void OnEnabledChanged() override;
    void OnTransformChanged() override;

    // Physics bookkeeping.
    /// Adds this collider's fixtures to `body`, in the body's frame, given the world scale.
    virtual void buildFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec3 scale) = 0;
    std::vector<b2Fixture*> fixtures;
    b2Body* ownBody = nullptr; // the static body made for an object without a Rigidbody2D
    b2Body* attachedBody = nullptr;
    unsigned syncedVersion = ~0u;
    Vec3 builtScale_{-1.0f, -1.0f, -1.0f};
    /// Set by shapeChanged(): the fixtures are rebuilt at the next sync whatever else moved.
    bool rebuildPending = true;
    unsigned id = 0;
    /// Where Physics lists this collider, and the slots of the contact pairs it is part of.
    std::size_t physicsSlot = static_cast<std::size_t>(-1);
    std::vector<std::uint32_t> contactPairs;

protected:
    /// Adds `shape` to `body` as a fixture of this collider. On a dynamic body the physics weighs every
    /// shape in single precision, and stops the program when that fails; a shape it could not weigh -
    /// too large, or too small for how far it lies from the body's origin (a circle further off than
    /// about 200 times its radius) - is left out, with one warning per collider naming its object.
    void addFixture(b2Body* body, const b2Shape& shape);
    /// Says once that a shape of this collider is left out, and why.
    void warnLeftOut(const std::string& why);

private:
    bool warnedLeftOut_ = false;
    static inline std::uint64_t destroyed_ = 0;
};

} // namespace engine

#pragma once

#include <memory>

class b2World;

/// A plain Box2D world holding a copy of another world's bodies and fixtures (types, shapes, sensor
/// flags, places, velocities, sleep states), stepped as Box2D alone steps it with a listener that only
/// counts contacts: the floor a game's physics frame is measured against.
class BareWorld {
public:
    explicit BareWorld(b2World& source);
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    /// One step of `dt` seconds, with the iteration counts the engine uses.
    void step(float dt);
    int bodies() const;
    int fixtures() const { return fixtures_; }
    /// Contacts begun so far.
    long contactsBegun() const;

private:
    struct Listener;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    int fixtures_ = 0;
};

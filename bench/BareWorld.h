#pragma once

#include <memory>
#include <utility>
#include <vector>

class b2Body;
class b2World;

/// A plain Box2D world holding a copy of another world's bodies and fixtures (types, shapes, sensor
/// flags, places, velocities, sleep states), stepped as Box2D alone steps it with a listener that only
/// counts contacts: the floor a game's physics frame is measured against. Bodies the game moves (the
/// vehicle, the ball, the chasers) can be followed: before each step their copies take the originals'
/// places and velocities, so the copy sweeps through the same contacts.
class BareWorld {
public:
    explicit BareWorld(b2World& source, const std::vector<b2Body*>& followed = {});
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    /// One step of `dt` seconds, with the iteration counts the engine uses.
    void step(float dt);
    int bodies() const;
    /// Bodies that are neither static nor asleep.
    int awakeBodies() const;
    int fixtures() const { return fixtures_; }
    /// Contacts begun so far.
    long contactsBegun() const;

private:
    struct Listener;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<std::pair<b2Body*, b2Body*>> followed_;
    int fixtures_ = 0;
};

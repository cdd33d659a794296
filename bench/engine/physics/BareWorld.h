#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class b2Body;
class b2World;

/// A plain Box2D world holding a copy of another world's bodies and fixtures (types, shapes, sensor
/// flags, places, velocities, sleep states), stepped as Box2D alone steps it with a listener that only
/// counts contacts: the floor a game's physics frame is measured against. Bodies the game moves (the
/// vehicle, the ball, the chasers) can be followed: before each step their copies take the originals'
/// places and velocities, so the copy sweeps through the same contacts. What the game's own rules do
/// to the other bodies (an enemy jumping away from another, a smashed enemy going) is replayed on their
/// copies through `moveCopy` and `destroyCopy`, so both worlds keep the same bodies awake.
class BareWorld {
public:
    explicit BareWorld(b2World& source, const std::vector<b2Body*>& followed = {});
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    /// One step of `dt` seconds, with the iteration counts the engine uses.
    void step(float dt);
    /// The copy of a body of the source world, or null.
    b2Body* copyOf(const b2Body* original) const;
    /// Puts a copy where the game put its original, waking it as a move in the engine does.
    void moveCopy(b2Body* copy, float x, float y, float angle);
    void destroyCopy(b2Body* copy);
    int bodies() const;
    /// Bodies that are neither static nor asleep.
    int awakeBodies() const;
    int fixtures() const { return fixtures_; }
    /// Box2D's contacts (pairs of fixtures whose boxes overlap), touching or not.
    int contacts() const;
    /// Contacts begun so far.
    long contactsBegun() const;

private:
    struct Listener;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<std::pair<b2Body*, b2Body*>> followed_;
    std::unordered_map<const b2Body*, b2Body*> copies_;
    int fixtures_ = 0;
};

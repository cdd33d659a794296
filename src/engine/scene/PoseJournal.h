#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"

#include <vector>

namespace engine {

class GameObject;

/// The objects of a live scene whose own pose (local position, rotation, scale) or whose place in the
/// drawn world (active flags, parent, an enabled canvas above them) changed since the journal was last
/// taken, each noted once with the state it had before its first change. Whoever keeps a copy of the
/// scene's poses (the interpolated drawing) reads this rather than every object: an object that did
/// nothing costs nothing. It records only once someone has switched it on.
class PoseJournal {
public:
    /// An object's state before its first change since the last take.
    struct Note {
        Ref<GameObject> object;
        Vec3 position;
        float rotation = 0.0f;
        Vec3 scale;
        /// Whether it was drawn in the world then (GameObject::drawnInWorld); false for an object that
        /// was not in the scene yet.
        bool drawn = false;
    };

    bool recording() const { return recording_; }
    /// Starts or stops noting changes; stopping drops what was noted.
    void setRecording(bool on);

    /// Before `object`'s own pose changes.
    void notePose(GameObject& object);
    /// Before something changes that may hide or show `object` and everything beneath it.
    void noteSubtree(GameObject& object);
    /// `object` and everything beneath it just joined the live scene.
    void noteJoined(GameObject& object);

    /// The note of `object` since the last take, or null when it has not changed.
    const Note* noteOf(const GameObject& object) const;

    /// Hands every note over in `out` (its old contents dropped) and starts afresh.
    void take(std::vector<Note>& out);

private:
    void add(GameObject& object, bool drawn);

    std::vector<Note> notes_;
    bool recording_ = false;
};

} // namespace engine

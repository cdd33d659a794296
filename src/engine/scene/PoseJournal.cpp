/*
 * Keeps the state objects had before they changed: each noted object holds the index of its note,
 * negative for none, so a second change adds nothing and a lookup needs no search.
 */
#include "engine/scene/PoseJournal.h"

#include "engine/scene/GameObject.h"

namespace engine {

void PoseJournal::setRecording(bool on) {
    recording_ = on;
    if (!on) {
        std::vector<Note> dropped;
        take(dropped);
    }
}

void PoseJournal::add(GameObject& object, bool drawn) {
    object.poseNote_ = static_cast<std::int32_t>(notes_.size());
    notes_.push_back({&object, object.localPosition_, object.localRotation_, object.localScale_, drawn});
}

void PoseJournal::notePose(GameObject& object) {
    if (recording_ && object.poseNote_ < 0) add(object, object.drawnInWorld());
}

void PoseJournal::noteSubtree(GameObject& object) {
    if (!recording_) return;
    if (object.poseNote_ < 0) add(object, object.drawnInWorld());
    // The walk goes on below an object that already has a note, because its children may have
    // none.
    for (const auto& child : object.children())
        noteSubtree(*child);
}

void PoseJournal::noteJoined(GameObject& object) {
    if (!recording_) return;
    if (object.poseNote_ < 0) add(object, false);
    for (const auto& child : object.children())
        noteJoined(*child);
}

// The pointer goes stale once another note is added or the notes are taken.
const PoseJournal::Note* PoseJournal::noteOf(const GameObject& object) const {
    return object.poseNote_ < 0 ? nullptr : &notes_[static_cast<std::size_t>(object.poseNote_)];
}

void PoseJournal::take(std::vector<Note>& out) {
    // The indices must go with the notes, or these objects would not be noted again.
    for (const Note& n : notes_)
        if (GameObject* o = n.object.get()) o->poseNote_ = -1;
    out.clear();
    std::swap(out, notes_);
}

} // namespace engine

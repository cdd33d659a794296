#pragma once

#include "engine/core/Affine2.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/PoseJournal.h"

#include <unordered_map>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class LineRenderer;

/// Smooth drawing of a world that moves in physics steps. Physics moves things 50 times a second, and
/// so does the code that follows them frame by frame (the camera, the rope's line); drawn as they are,
/// a 60 Hz screen shows every sixth frame twice. This keeps the last two states of the world as they
/// stood after frames that ran physics steps, and draws each object between them, where it was one step
/// before the present moment: a body moving steadily moves the same distance every drawn frame, at 60,
/// 120 or 144 Hz alike. It only reads the scene; the simulation never sees what is drawn.
///
/// Objects seen in only one of the two states (just made, just activated) are drawn where they are, and
/// so is anything that jumped further in one step than any motion in the game goes (a vehicle put back
/// at its start, a chaser given its heading): those are cuts, not motion.
///
/// Only what changed is kept: the engine's pose journal names the objects that moved or were shown or
/// hidden since the last capture, with the state they had then, so a capture costs what moved, not what
/// the scene holds. An object at rest in both states is drawn where it is, which is where a blend of two
/// equal states puts it; one at rest in both that moved since is drawn at its noted state, as a blend of
/// the two would draw it.
class Interpolation {
public:
    /// Notes where every world object and line stands, after a frame; only frames that ran physics
    /// steps change anything.
    void capture(Engine& engine);
    /// Forgets both states (a new scene).
    void clear();
    /// Fixes the moment drawn by the next queries from the engine's step count and step fraction.
    void beginDraw(Engine& engine);

    /// The object's transform relative to its parent, as drawn.
    Affine2 local(const GameObject& object) const;
    /// The object's world transform, as drawn.
    Affine2 world(const GameObject& object) const;
    /// The line's world points, as drawn: `line.positions()` or a blend kept here until the next query.
    const std::vector<Vec3>& points(const LineRenderer& line);

    /// Off: everything is drawn exactly where the simulation has it (for comparisons).
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    /// A step further than this (world units) or turned further than this (degrees) is a cut.
    static constexpr float kJump = 2.0f;
    static constexpr float kTurnJump = 45.0f;

    /// An object's own transform as one state holds it.
    struct Pose {
        Vec3 position;
        float rotation = 0.0f;
        Vec3 scale;
    };

private:
    struct Entry {
        Ref<GameObject> object;
        Pose before, after;
        long beforeStep = -1, afterStep = -1;
    };
    struct LineEntry {
        Ref<Trackable> line;
        std::vector<Vec3> before, after;
        long beforeStep = -1, afterStep = -1;
    };

    void captureLines(Engine& engine, long step);
    /// The journal's note of an object that changed since the last capture, or null.
    static const PoseJournal::Note* noteOf(const GameObject& object);
    /// The blend factor between an entry's two states, or below 0 when it is drawn as it is.
    float blendOf(long beforeStep, long afterStep) const;

    using Objects = std::unordered_map<const void*, Entry>;
    /// A new entry, in a node kept from one forgotten earlier: objects start and stop moving all the
    /// time, and the map's nodes are reused rather than allocated each time.
    Entry& remember(const void* key);
    Objects::iterator forget(Objects::iterator it);

    /// Objects whose two states differ or that have only the later one.
    Objects objects_;
    std::vector<Objects::node_type> spare_;
    std::unordered_map<const void*, LineEntry> lines_;
    std::vector<Vec3> blended_;
    std::vector<PoseJournal::Note> notes_;
    long capturedStep_ = -1;
    /// The step of the capture before the last one, when the last one could blend from it (-1 after a
    /// new scene, when nothing has two states yet).
    long previousStep_ = -1;
    long drawStep_ = 0;
    float drawFraction_ = 0.0f;
    bool enabled_ = true;
};

} // namespace engine

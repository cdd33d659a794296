/*
 * Keeps a tree of scene objects in which each object owns its children and components, and world
 * poses are worked out on demand from local transforms up the parent chain. The local setters tell
 * the pose journal first, while the old pose still stands, then write the value, then raise the
 * version and notify components. Attaching and detaching keep the child list, the stored indices,
 * the per-child hook bytes and the subtree hook counts in step up to the root, because walks trust
 * those counts to skip branches. An object without an engine goes through the same code with the
 * engine and journal calls left out.
 */
#include "engine/scene/GameObject.h"

#include "engine/core/Affine2.h"
#include "engine/scene/Engine.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {
constexpr float kDegToRad = 1.0f / 57.29578f;

// Brings an angle into [0, 360): 725 gives 5, and -30 stays -30 after fmod, then becomes 330.
float wrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // fmod of a tiny negative number can round up to exactly 360.
    return r >= 360.0f ? 0.0f : r;
}
} // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so nothing refers to a half-gone parent.
    children_.clear();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

// The walk starts at the object itself, so a canvas on this very object also takes it out of the
// world. A disabled canvas does not count.
bool GameObject::drawnInWorld() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->active_) return false;
        // Only a canvas roots a user interface, and the subtree's count says whether one is here at all.
        if (o->subtreeHas(kHookUiRoot))
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                if ((o->componentHooks(i) & kHookUiRoot) && o->components_[i]->enabled()) return false;
    }
    return true;
}

// An object whose poseNote_ is already 0 or more has its note, so further moves skip the journal.
// Call this before writing the pose, while the old values can still be read.
void GameObject::willMove() {
    if (engine_ && poseNote_ < 0) engine_->poseJournal().notePose(*this);
}

void GameObject::willChangeWhatIsDrawn() {
    if (engine_) engine_->poseJournal().noteSubtree(*this);
}

void GameObject::setActive(bool active) {
    if (active == active_) return;
    willChangeWhatIsDrawn();
    // Taken before the flag flips, to compare the effective state before and after. Under an
    // inactive parent both are false, so the flag changes but the engine gets no activation call.
    bool wasActive = activeInHierarchy();
    active_ = active;
    if (!engine_) return;
    bool isActive = activeInHierarchy();
    if (!wasActive && isActive) engine_->objectActivated(*this);
    if (wasActive && !isActive) engine_->objectDeactivated(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    willChangeWhatIsDrawn();
    // Under an active parent, components waiting for their first frame may now start.
    if (engine_) engine_->startConditionsChanged();
    // The world pose has to be read before detaching: detachChild clears parent_, and these
    // getters would then return local values.
    Vec3 pos = position();
    float rot = rotation();
    Vec3 scale = lossyScale();
    std::unique_ptr<GameObject> self =
        parent_ ? parent_->detachChild(this) : (engine_ ? engine_->releaseRoot(this) : nullptr);
    // An object with neither a parent nor an engine has no owner here that could hand it over, so
    // it stays where it is.
    if (!self) return;
    if (parent)
        parent->adoptChild(std::move(self));
    else
        engine_->adoptRoot(std::move(self));
    if (keepWorld) {
        Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
        // Divides the parent's scale out: a world scale of 6 under a parent scale of 2 is stored
        // as 3. On an axis where the parent's scale is 0 no local value can restore the world
        // scale, so the world value is stored as it is.
        localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                       ps.z != 0 ? scale.z / ps.z : scale.z};
        setPosition(pos);
        setRotation(rot);
    }
    invalidateWorld();
}

std::string GameObject::path() const {
    std::string p = parent_ ? parent_->path() : std::string();
    return p + "/" + name_;
}

// An empty path returns this object. Empty parts and "." are skipped, so "/A/B" is still searched
// from here and not from the scene root. ".." steps to the parent, and gives null at a root.
GameObject* GameObject::find(std::string_view relativePath) const {
    const GameObject* cur = this;
    while (!relativePath.empty()) {
        auto slash = relativePath.find('/');
        std::string_view part = relativePath.substr(0, slash);
        relativePath = slash == std::string_view::npos ? std::string_view() : relativePath.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const GameObject* next = nullptr;
        if (part == "..") {
            next = cur->parent_;
        } else {
            // Sibling names may repeat; the first in child order wins, and the search does not
            // come back to try a later one if the rest of the path fails.
            for (const auto& c : cur->children_)
                if (c->name_ == part) {
                    next = c.get();
                    break;
                }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

// Raises this object's version alone: descendants see the change through transformVersion, which
// sums the chain. The hook count spares the walk when nothing in the subtree listens.
void GameObject::invalidateWorld() {
    ++localVersion_;
    if (subtreeHas(kHookTransform)) tellTransformChanged();
}

// Parents are told before their children, and nextChildWith jumps over child subtrees without the
// hook.
void GameObject::tellTransformChanged() {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (componentHooks(i) & kHookTransform) components_[i]->OnTransformChanged();
    for (std::size_t i = nextChildWith(0, kHookTransform); i < children_.size();
         i = nextChildWith(i + 1, kHookTransform))
        children_[i]->tellTransformChanged();
}

void GameObject::setLocalPosition(Vec3 p) {
    willMove();
    localPosition_ = p;
    invalidateWorld();
}

void GameObject::setLocalRotation(float degrees) {
    willMove();
    localRotation_ = degrees;
    invalidateWorld();
}

void GameObject::setLocalScale(Vec3 s) {
    willMove();
    localScale_ = s;
    invalidateWorld();
}

// Nothing is cached: the matrix is rebuilt from the root down on each call, at a cost that grows
// with depth.
Affine2 GameObject::localToWorld() const {
    Affine2 local = Affine2::fromTransform(localPosition_.xy(), localRotation_, localScale_.xy());
    return parent_ ? parent_->localToWorld().then(local) : local;
}

// The object's own rotation and scale play no part, only its parent's frame. The z value is passed
// through as stored, without adding or scaling by a parent's z; setPosition mirrors this.
Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    Vec2 p = parent_->localToWorld().apply(localPosition_.xy());
    return {p.x, p.y, localPosition_.z};
}

void GameObject::setPosition(Vec3 p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    Vec2 l = parent_->localToWorld().applyInverse(p.xy());
    setLocalPosition({l.x, l.y, p.z});
}

float GameObject::rotation() const {
    float r = localRotation_;
    for (const GameObject* o = parent_; o; o = o->parent_)
        r += o->localRotation_;
    return wrapDegrees(r);
}

// The stored local angle is not wrapped: asking for 10 under parents that total 30 stores -20, and
// rotation() adds them back to 10.
void GameObject::setRotation(float degrees) {
    float parentRot = 0.0f;
    for (const GameObject* o = parent_; o; o = o->parent_)
        parentRot += o->localRotation_;
    setLocalRotation(degrees - parentRot);
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* o = parent_; o; o = o->parent_)
        s = {s.x * o->localScale_.x, s.y * o->localScale_.y, s.z * o->localScale_.z};
    return s;
}

// Here z is the object's own z plus the local z, with no scale applied; inverseTransformPoint
// subtracts the same amount.
Vec3 GameObject::transformPoint(Vec3 local) const {
    Vec2 p = localToWorld().apply(local.xy());
    return {p.x, p.y, position().z + local.z};
}

Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
    Vec2 p = localToWorld().applyInverse(world.xy());
    return {p.x, p.y, world.z - position().z};
}

Vec2 GameObject::up() const {
    float r = rotation() * kDegToRad;
    return {-std::sin(r), std::cos(r)};
}

unsigned GameObject::transformVersion() const {
    // Versions only grow, so the sum along the chain changes whenever any link moves.
    unsigned v = 0;
    for (const GameObject* o = this; o; o = o->parent_)
        v += o->localVersion_;
    return v;
}

// Converts the world pose to the parent's frame as setPosition and setRotation do, but bypasses
// them so that localVersion_ stays put and transformVersion does not report a move. This object's
// own components get no OnTransformChanged; listeners beneath it do.
void GameObject::setPoseFromPhysics(Vec2 p, float degrees) {
    Vec3 position{p.x, p.y, localPosition_.z};
    float rotation = degrees;
    if (parent_) {
        Vec2 l = parent_->localToWorld().applyInverse(p);
        position = {l.x, l.y, localPosition_.z};
        float parentRot = 0.0f;
        for (const GameObject* o = parent_; o; o = o->parent_)
            parentRot += o->localRotation_;
        rotation = degrees - parentRot;
    }
    // An awake body at rest writes back the pose it has; that is not a move worth noting.
    if (position.x == localPosition_.x && position.y == localPosition_.y && rotation == localRotation_)
        return;
    willMove();
    localPosition_ = position;
    localRotation_ = rotation;
    // What hangs beneath moved with it; what mirrors transforms there hears so.
    for (std::size_t i = nextChildWith(0, kHookTransform); i < children_.size();
         i = nextChildWith(i + 1, kHookTransform))
        children_[i]->tellTransformChanged();
}

// Returns null for a type that has no create function. The raw pointer is taken before ownership
// passes to the object, and the engine hears of the component once it is in place and counted.
Component* GameObject::addComponent(const ComponentType& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    appendComponent(std::move(c));
    if (engine_) engine_->componentAdded(*raw);
    return raw;
}

void GameObject::bindEngine(Engine* engine) {
    // Must be read before bindSubtree overwrites engine_. Just the step from no engine to an
    // engine is noted as joining; unbinding with null is not.
    const bool joins = engine && !engine_;
    bindSubtree(engine);
    if (joins) engine->poseJournal().noteJoined(*this);
}

void GameObject::bindSubtree(Engine* engine) {
    engine_ = engine;
    for (auto& c : children_)
        c->bindSubtree(engine);
}

// Returns null unless the stored index really leads to this child, which makes the lookup constant
// time but relies on indexInParent_ being right. The child keeps its engine_, so a move within one
// scene needs no new binding.
std::unique_ptr<GameObject> GameObject::detachChild(GameObject* child) {
    if (!child || child->parent_ != this || child->indexInParent_ >= children_.size() ||
        children_[child->indexInParent_].get() != child)
        return nullptr;
    const std::size_t at = child->indexInParent_;
    auto owned = std::move(children_[at]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(at));
    childHookBits_.erase(childHookBits_.begin() + static_cast<std::ptrdiff_t>(at));
    // Later siblings slide down by one: after index 1 of four is removed, the former 2 and 3
    // become 1 and 2. A stale index would make countHooks write to a sibling's byte.
    for (std::size_t i = at; i < children_.size(); ++i)
        children_[i]->indexInParent_ = i;
    countHooks(owned->subtreeHooks_, -1);
    owned->parent_ = nullptr;
    owned->invalidateWorld();
    return owned;
}

void GameObject::adoptChild(std::unique_ptr<GameObject> child) {
    child->parent_ = this;
    child->invalidateWorld();
    if (child->engine_ != engine_) child->bindEngine(engine_);
    child->indexInParent_ = children_.size();
    // The index and the byte must both be in place before countHooks or any later hook change uses
    // them. The child's own counts already cover its subtree, so they are added from this object
    // upwards.
    childHookBits_.push_back(child->hookBits());
    children_.push_back(std::move(child));
    countHooks(children_.back()->subtreeHooks_, +1);
}

std::unique_ptr<Component> GameObject::detachComponent(Component* c) {
    for (auto it = components_.begin(); it != components_.end(); ++it)
        if (it->get() == c) {
            if (c->hooks() & kHookUiRoot) willChangeWhatIsDrawn();
            auto owned = std::move(*it);
            const auto at = static_cast<std::size_t>(it - components_.begin());
            components_.erase(it);
            // Components after the removed one have moved down a slot, so the kept hooks are
            // copied again from that position on, and slots past the end become 0.
            keepOwnHooks(at);
            countHooks(countsOf(owned->hooks()), -1);
            return owned;
        }
    return nullptr;
}

void GameObject::appendComponent(std::unique_ptr<Component> c) {
    if (c->type().hooks & kHookUiRoot) willChangeWhatIsDrawn();
    c->attach(this);
    // Counted after attach and before the move, which leaves c null. The same hooks must come off
    // again in detachComponent, or the counts here and above drift.
    countHooks(countsOf(c->hooks()), +1);
    components_.push_back(std::move(c));
    keepOwnHooks(components_.size() - 1);
}

// Covers just the slots of ownHooks_, so a start index of 8 or more does nothing; componentHooks
// asks those later components directly.
void GameObject::keepOwnHooks(std::size_t from) {
    for (std::size_t i = from; i < ownHooks_.size(); ++i)
        ownHooks_[i] = i < components_.size() ? static_cast<std::uint8_t>(components_[i]->hooks()) : 0;
}

void GameObject::hooksChanged(const Component& c, unsigned before, unsigned after) {
    // One component's frame call turned on or off (Component::wantFrameCalls), thousands of times a
    // second in a crowd: one count up the chain, not the whole table.
    const unsigned changed = before ^ after;
    if (changed == 0) return;
    for (std::size_t i = 0; i < ownHooks_.size() && i < components_.size(); ++i)
        if (components_[i].get() == &c) ownHooks_[i] = static_cast<std::uint8_t>(after);
    // With before 0b0101 and after 0b0001, changed is 0b0100: bit 2 was lost, so its count drops
    // by one in this object and in its ancestors, and each parent's byte for the branch is
    // refreshed.
    if (std::has_single_bit(changed)) {
        const std::size_t bit = static_cast<std::size_t>(std::countr_zero(changed));
        for (GameObject* o = this; o; o = o->parent_) {
            o->subtreeHooks_[bit] = (after & changed) ? o->subtreeHooks_[bit] + 1 : o->subtreeHooks_[bit] - 1;
            if (o->parent_) o->parent_->childHookBits_[o->indexInParent_] = o->hookBits();
        }
        return;
    }
    // Several bits changed at once: those lost and those gained are counted separately, and bits
    // that stayed the same are in neither set.
    countHooks(countsOf(before & ~after), -1);
    countHooks(countsOf(after & ~before), +1);
}

// Spreads a bit mask into one count per hook, so 0b10 gives 1 at index 1 and 0 elsewhere.
std::array<std::uint32_t, kHookBitCount> GameObject::countsOf(unsigned hooks) {
    std::array<std::uint32_t, kHookBitCount> counts{};
    for (int i = 0; i < kHookBitCount; ++i)
        counts[static_cast<std::size_t>(i)] = (hooks >> i) & 1u;
    return counts;
}

// The counts are unsigned, so a removal must match an earlier addition or they would wrap. At each
// level the parent's byte is rewritten after the count, since a count that reaches or leaves 0
// flips its bit.
void GameObject::countHooks(const std::array<std::uint32_t, kHookBitCount>& counts, int sign) {
    for (GameObject* o = this; o; o = o->parent_) {
        for (std::size_t i = 0; i < counts.size(); ++i)
            o->subtreeHooks_[i] =
                sign > 0 ? o->subtreeHooks_[i] + counts[i] : o->subtreeHooks_[i] - counts[i];
        if (o->parent_) o->parent_->childHookBits_[o->indexInParent_] = o->hookBits();
    }
}

// Expects a single bit, because countr_zero turns it into an index. A subtree count of 5 with 2 on
// this object leaves 3 beneath it, so the answer is true.
bool GameObject::childrenHave(unsigned hookBit) const {
    std::uint32_t own = 0;
    for (std::size_t i = 0; i < components_.size(); ++i)
        own += (componentHooks(i) & hookBit) != 0;
    return subtreeHooks_[static_cast<std::size_t>(std::countr_zero(hookBit))] > own;
}

std::size_t GameObject::nextChildWith(std::size_t i, unsigned hookBit) const {
    const std::size_t n = childHookBits_.size();
    const std::uint8_t* bits = childHookBits_.data();
    if constexpr (std::endian::native == std::endian::little) {
        // Repeats the hook byte in all eight lanes, so one AND tests eight children. With hook
        // 0x04 and the first match at child 10, the word read at 8 has bit 18 set; 18 / 8 is 2,
        // which gives 8 + 2 = 10. This needs the lowest byte to be the first child, hence the
        // little-endian condition.
        const std::uint64_t lanes = 0x0101010101010101ull * (hookBit & 0xffu);
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            // Copied with memcpy because i may start anywhere, so the address need not be aligned
            // for a 64-bit read.
            std::memcpy(&word, bits + i, sizeof word);
            if (word & lanes) return i + static_cast<std::size_t>(std::countr_zero(word & lanes)) / 8;
        }
    }
    // Handles the last children, fewer than eight, and the whole list on other byte orders. A
    // start beyond the end also returns n.
    while (i < n && !(bits[i] & hookBit))
        ++i;
    return i < n ? i : n;
}

std::uint8_t GameObject::hookBits() const {
    std::uint8_t bits = 0;
    for (std::size_t i = 0; i < subtreeHooks_.size(); ++i)
        if (subtreeHooks_[i] != 0) bits |= static_cast<std::uint8_t>(1u << i);
    return bits;
}

// Builds the copy with no engine, so the setters reach no journal. Components and children are
// added in source order, which cloneFields relies on to pair them by index.
std::unique_ptr<GameObject> GameObject::cloneShape(const GameObject& src, CloneMap& map) {
    auto copy = std::make_unique<GameObject>(src.name());
    copy->setTag(src.tag());
    copy->setActiveFlag(src.activeSelf());
    copy->setLocalPosition(src.localPosition());
    copy->setLocalRotation(src.localRotation());
    copy->setLocalScale(src.localScale());
    map.objects[&src] = copy.get();
    for (const auto& c : src.components()) {
        auto made = c->type().create();
        made->setEnabled(c->enabled());
        copy->appendComponent(std::move(made));
    }
    for (const auto& child : src.children())
        copy->adoptChild(cloneShape(*child, map));
    return copy;
}

namespace {

// Both trees must have the same shape, as cloneShape leaves them. Each registered field is located
// from the address that type.self gives for its component, and its field type does the copying.
void cloneFields(const GameObject& src, GameObject& dst, const CloneMap& map) {
    for (std::size_t i = 0; i < src.components().size(); ++i) {
        Component* from = src.components()[i].get();
        Component* to = dst.components()[i].get();
        const ComponentType& type = from->type();
        void* fromSelf = type.self(from);
        void* toSelf = type.self(to);
        for (const Field& f : type.fields)
            f.type->copy(f.address(toSelf), f.address(fromSelf), map);
    }
    for (std::size_t i = 0; i < src.children().size(); ++i)
        cloneFields(*src.children()[i], *dst.children()[i], map);
}
} // namespace

std::unique_ptr<GameObject> GameObject::clone() const {
    // Two passes: the whole tree must exist before references into it can be remapped.
    CloneMap map;
    // The copy has no parent and takes over the local pose, so a clone of a nested object does not
    // keep its world position.
    auto copy = cloneShape(*this, map);
    cloneFields(*this, *copy, map);
    return copy;
}

} // namespace engine

/*
 * Runs a game scene: it holds the root objects, calls their components' hooks in a fixed order and
 * frees them at set points. Objects enter through a scene load, instantiate or createObject, and
 * createSubtree gives them OnCreate while pendingStart_ holds their components until OnStart may
 * run. frame() then drives starts, physics steps, contact calls, frame calls, the scheduler and
 * systems, in that order. Destruction and scene changes asked for meanwhile are only noted, and
 * carried out at the end of the frame. Kept roots form a second list that a scene change leaves in
 * place.
 */
#include "engine/scene/Engine.h"

#include "engine/core/Check.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Assets.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/JsonText.h"
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {
// More steps than this in one frame would only make a slow frame slower; the rest of the backlog is
// dropped, as a player would rather see the game slow down than freeze.
constexpr int kMaxStepsPerFrame = 8;

// Succeeds only when the whole text is a number that fits an int: "12" gives 12, while "12a" and
// "99999999999" fail and are then taken as scene names. "-1" does parse, so the caller has to
// check the range.
bool parseIndex(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// The common test before a frame, step or contact call. It does not look at whether the object is
// active; the walks and contact code test that themselves.
bool callable(const Component& c) {
    return c.enabled() && c.started() && !c.destroyRequested() && !c.gameObject().destroyRequested();
}
} // namespace

Engine::Engine(Options options)
    : random_(options.seed), prefs_(Prefs::open(options.prefsPath, options.anotherCopyRuns)),
      assets_(std::make_unique<Assets>(std::move(options.assetRoots))),
      physics_(std::make_unique<Physics>()) {
    // Tells both sides that a contact ended, each with the other collider as argument. Objects
    // already marked for destruction are passed over, which is how replaceScene keeps a scene that
    // is going from hearing its own contacts end.
    physics_->setEndHandler([](Collider2D& a, Collider2D& b) {
        for (auto [self, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            GameObject& go = self->gameObject();
            if (go.destroyRequested() || !go.activeInHierarchy()) continue;
            for (std::size_t i = 0; i < go.components().size(); ++i) {
                Component* c = go.components()[i].get();
                if ((c->hooks() & kHookContact) && callable(*c)) c->OnContactEnd(*other);
            }
        }
    });
}

Engine::~Engine() {
    // Components may still talk to physics and systems while they go.
    for (auto& root : sceneRoots_)
        notifyDestroy(*root);
    for (auto& root : keptRoots_)
        notifyDestroy(*root);
    // Freed only after every root has had its OnDestroy calls, so a component can still reach
    // objects under other roots from there.
    sceneRoots_.clear();
    keptRoots_.clear();
    // Systems outlive the objects, and the preferences are folded back last so that values stored
    // during the teardown are included.
    systems_.clear();
    prefs_->checkpoint();
}

// --- scenes -------------------------------------------------------------------------------------------

void Engine::loadScene(int buildIndex) {
    // Travels as text so one pending request serves both overloads; resolveScene turns it back
    // into a number. A later request in the same frame replaces an earlier one.
    pendingScene_ = std::to_string(buildIndex);
}

void Engine::loadScene(std::string_view name) {
    pendingScene_ = std::string(name);
}

// Text that is a number is always an index, so with three scenes "2" gives the last one and "3"
// throws. Any other text is a name; one that is not in the build list gets index -1 and can still
// load if its file exists.
std::pair<std::string, int> Engine::resolveScene(std::string_view nameOrIndex) const {
    const auto& list = assets_->buildList();
    int index = -1;
    if (parseIndex(nameOrIndex, index)) {
        if (index < 0 || index >= static_cast<int>(list.size()))
            throw DataError("no scene with build index " + JsonText::cut(nameOrIndex) +
                            " (the build list has " + std::to_string(list.size()) + " scenes)");
        return {list[static_cast<std::size_t>(index)], index};
    }
    auto it = std::find(list.begin(), list.end(), nameOrIndex);
    return {std::string(nameOrIndex), it == list.end() ? -1 : static_cast<int>(it - list.begin())};
}

void Engine::loadSceneNow(std::string_view nameOrIndex) {
    ENGINE_CHECK(!inFrame_,
                 "loadSceneNow replaces the scene at once, so it is for start-up and tests, between "
                 "frames; inside a frame call loadScene, which loads the scene when the frame ends");
    auto [name, index] = resolveScene(nameOrIndex);
    replaceScene(name, index);
}

std::unique_ptr<Prefs> Engine::swapPrefs(std::unique_ptr<Prefs> next) {
    ENGINE_CHECK(next != nullptr, "swapPrefs takes the store to use from now on; to go on with the present "
                                  "one, swap nothing");
    // After the swap `next` holds the former store, so the caller receives ownership of it and
    // decides when it closes.
    std::swap(prefs_, next);
    return next;
}

// Everything that can fail on bad data comes first: the file is found, read and built into objects
// before the old scene is touched. A DataError from there leaves the running scene as it was.
void Engine::replaceScene(const std::string& name, int index) {
    auto file = assets_->sceneFile(name);
    if (!file) throw DataError("scenes/" + JsonText::cut(name) + ".json: no such scene");
    auto roots = SceneLoader::loadScene(*assets_, file->string(), Assets::readText(*file));

    // The whole old scene goes: its objects hear no contact ends from partners that go with them.
    for (auto& root : sceneRoots_)
        markSubtreeDestroyRequested(*root);
    // A separate pass from the clearing below, so no object is freed while another root's
    // OnDestroy may still look at it.
    for (auto& root : sceneRoots_)
        notifyDestroy(*root);
    sceneRoots_.clear();
    pendingDestroy_.clear();
    pendingComponentDestroy_.clear();
    // Only entries whose component is gone are dropped. Components on kept objects may still be
    // waiting for their OnStart and must stay in the list.
    std::erase_if(pendingStart_, [](const Ref<Component>& c) { return !c; });
    startsMayBeDue_ = true;
    // Timers of kept objects run on through the load; those of freed objects go.
    std::erase_if(delayedDestroy_, [](const Delayed& d) { return !d.object; });
    // Leftover time from the old scene must not give the new one extra physics steps.
    physicsAccumulator_ = 0.0f;

    sceneName_ = name;
    sceneIndex_ = index;
    // A scene load is a pause the player expects; fold the write-ahead log back now, not mid-play.
    prefs_->checkpoint();
    // Systems are told between the two scenes: the old objects are freed and the loaded roots have
    // not joined sceneRoots_ yet.
    for (auto& s : systems_)
        s->sceneLoaded(*this);

    std::vector<GameObject*> loaded;
    for (auto& r : roots) {
        // Bound before any OnCreate, since hooks reach the engine through their object.
        r->bindEngine(this);
        loaded.push_back(r.get());
        sceneRoots_.push_back(std::move(r));
    }
    // Every object exists before any OnCreate runs; then every OnCreate runs before any OnStart. The
    // list is a copy: an OnCreate may move its root over to the kept objects.
    for (GameObject* root : loaded)
        createSubtree(*root);
}

// --- objects -----------------------------------------------------------------------------------------

void Engine::createSubtree(GameObject& object) {
    // Works from the parent down: all OnCreate calls of an object, then its OnActivate calls, then
    // its children. An inactive object ends the walk for its whole subtree, which is created later
    // when objectActivated comes back here. Loops go by index because a hook may add components or
    // children and so move the vectors.
    if (!object.activeSelf() || object.destroyRequested()) return;
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (c->created()) continue;
        // Marked before the call, so if OnCreate leads back into createSubtree for this object,
        // the component is not created twice.
        c->markCreated();
        c->OnCreate();
        pendingStart_.push_back(c);
        startsMayBeDue_ = true;
        // OnCreate may have switched its object off or destroyed it. The components after it then
        // stay uncreated, and a later activation picks them up because created ones are skipped
        // above.
        if (!object.activeInHierarchy() || object.destroyRequested()) return;
    }
    for (std::size_t i = 0; i < object.components().size(); ++i)
        object.components()[i]->OnActivate();
    for (std::size_t i = 0; i < object.children().size(); ++i)
        createSubtree(*object.children()[i]);
}

void Engine::objectActivated(GameObject& object) {
    // Components created earlier but held back by an inactive object are still in pendingStart_,
    // and may be able to start now.
    startsMayBeDue_ = true;
    createSubtree(object);
}

void Engine::objectDeactivated(GameObject& object) {
    // Children are told before their parent. A child that is itself switched off was already
    // inactive, so its subtree hears nothing new.
    for (std::size_t i = 0; i < object.children().size(); ++i)
        if (object.children()[i]->activeSelf()) objectDeactivated(*object.children()[i]);
    for (std::size_t i = 0; i < object.components().size(); ++i)
        if (object.components()[i]->created()) object.components()[i]->OnDeactivate();
}

void Engine::componentAdded(Component& component) {
    // On an inactive object the component stays uncreated until createSubtree reaches it at
    // activation.
    if (!component.gameObject().activeInHierarchy()) return;
    component.markCreated();
    component.OnCreate();
    pendingStart_.push_back(&component);
    startsMayBeDue_ = true;
    component.OnActivate();
}

// Hands ownership of a root to the caller, searching both lists, and gives null when the object is
// not a root. The pointer is moved out before the erase, which would otherwise free the object.
std::unique_ptr<GameObject> Engine::releaseRoot(GameObject* object) {
    for (auto* roots : {&sceneRoots_, &keptRoots_})
        for (auto it = roots->begin(); it != roots->end(); ++it)
            if (it->get() == object) {
                auto owned = std::move(*it);
                roots->erase(it);
                return owned;
            }
    return nullptr;
}

// The object joins the scene's roots, so it goes with the next scene change unless it is kept. No
// OnCreate is run here.
void Engine::adoptRoot(std::unique_ptr<GameObject> object) {
    object->bindEngine(this);
    sceneRoots_.push_back(std::move(object));
}

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    // Taken before ownership moves away, as `owned` is empty after either branch.
    GameObject* raw = owned.get();
    if (parent) {
        parent->adoptChild(std::move(owned));
    } else {
        owned->bindEngine(this);
        sceneRoots_.push_back(std::move(owned));
    }
    return raw;
}

GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
    auto copy = original.clone();
    GameObject* raw = copy.get();
    Vec3 pos = original.position();
    float rot = original.rotation();
    if (parent) {
        parent->adoptChild(std::move(copy));
        // A template keeps its world place in the copy, wherever the copy hangs.
        raw->setPosition(pos);
        raw->setRotation(rot);
    } else {
        copy->bindEngine(this);
        sceneRoots_.push_back(std::move(copy));
    }
    // Runs last, once the copy has its parent, engine and place, so OnCreate can rely on them. The
    // copy's OnStart still waits for the next startPending.
    createSubtree(*raw);
    return raw;
}

GameObject* Engine::instantiate(const GameObject& original, Vec3 position, float rotation,
                                GameObject* parent) {
    auto copy = original.clone();
    GameObject* raw = copy.get();
    if (parent)
        parent->adoptChild(std::move(copy));
    else {
        copy->bindEngine(this);
        sceneRoots_.push_back(std::move(copy));
    }
    // Placed after adoption and before createSubtree: the parent is then known, and OnCreate
    // already sees the final position and rotation.
    raw->setPosition(position);
    raw->setRotation(rotation);
    createSubtree(*raw);
    return raw;
}

// Only marks and queues; the object stays valid until applyDestructions. The mark keeps a second
// request from queueing it twice, and makes callable() refuse its components at once.
void Engine::destroy(GameObject* object) {
    if (!object || object->destroyRequested()) return;
    object->markDestroyRequested();
    pendingDestroy_.push_back(object);
}

void Engine::destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay <= 0.0f) {
        destroy(object);
        return;
    }
    // The frame in progress counts too, since frame() subtracts its time at the end. A delay of
    // 0.05 asked for during a frame, with 0.02 s frames, goes 0.03, 0.01, -0.01 and expires at the
    // end of the third.
    delayedDestroy_.push_back({object, delay});
}

void Engine::destroy(Component* component) {
    if (!component || component->destroyRequested()) return;
    component->markDestroyRequested();
    pendingComponentDestroy_.push_back(component);
}

void Engine::keepAcrossLoads(GameObject* object) {
    if (!object) return;
    // Only a whole root can change lists, so asking for a child keeps its entire tree. A root
    // already kept is not found below and nothing happens.
    while (object->parent())
        object = object->parent();
    for (auto it = sceneRoots_.begin(); it != sceneRoots_.end(); ++it)
        if (it->get() == object) {
            keptRoots_.push_back(std::move(*it));
            sceneRoots_.erase(it);
            return;
        }
}

// Visits parents before children, and scene roots before kept ones. The walker's result means "go
// on": an inactive object returns true, which skips its subtree only, while false from `fn` ends
// the whole search.
void Engine::forEachActive(const std::function<bool(GameObject&)>& fn) const {
    std::function<bool(GameObject&)> walk = [&](GameObject& go) {
        if (!go.activeSelf()) return true;
        if (!fn(go)) return false;
        for (std::size_t i = 0; i < go.children().size(); ++i)
            if (!walk(*go.children()[i])) return false;
        return true;
    };
    for (const auto* roots : {&sceneRoots_, &keptRoots_})
        for (std::size_t i = 0; i < roots->size(); ++i)
            if (!walk(*(*roots)[i])) return;
}

// Unlike forEachActive it includes inactive objects and cannot be stopped early.
void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    std::function<void(GameObject&)> walk = [&](GameObject& go) {
        fn(go);
        for (std::size_t i = 0; i < go.children().size(); ++i)
            walk(*go.children()[i]);
    };
    for (const auto* roots : {&sceneRoots_, &keptRoots_})
        for (std::size_t i = 0; i < roots->size(); ++i)
            walk(*(*roots)[i]);
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachActive([&](GameObject& go) {
        if (go.compareTag(tag)) found = &go;
        // Returning false at the first match stops the walk, so the result is the first active
        // object in walk order, or null.
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachActive([&](GameObject& go) {
        if (go.compareTag(tag)) out.push_back(&go);
        return true;
    });
    return out;
}

// Splits off the root's name: "/A/B/C" looks for roots named "A" and asks each for "B/C". Several
// roots may share a name, so a miss in one goes on to the next. A path without a leading "/" finds
// nothing.
GameObject* Engine::findByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (const auto* roots : {&sceneRoots_, &keptRoots_})
        for (const auto& r : *roots)
            if (r->name() == first)
                if (GameObject* found = r->find(rest)) return found;
    return nullptr;
}

std::size_t Engine::objectCount() const {
    std::size_t n = 0;
    forEachObject([&](GameObject&) { ++n; });
    return n;
}

// --- the frame ---------------------------------------------------------------------------------------

void Engine::startPending() {
    // Nothing joined the list or became able to start since the last look: it would start nothing.
    if (!startsMayBeDue_) return;
    // Lowered before the walk, not after it: an OnStart may activate an object whose components
    // the loop has already passed, and the raised flag then makes the next call look again.
    startsMayBeDue_ = false;
    // OnStart may create objects whose components join the list; walk by index.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].get();
        if (!c || c->started()) continue;
        // A component that cannot start yet is left in the list, not dropped, and gets its OnStart
        // once it is enabled and its object active.
        if (!c->enabled() || c->destroyRequested() || c->gameObject().destroyRequested() ||
            !c->gameObject().activeInHierarchy())
            continue;
        // Marked first so that the component already counts as started while its own OnStart runs.
        c->markStarted();
        c->OnStart();
    }
    std::erase_if(pendingStart_, [](const Ref<Component>& c) {
        return !c || c->started() || c->gameObject().destroyRequested();
    });
}

void Engine::physicsCalls(GameObject& object) {
    // Leaves early when nothing in the subtree has the hook, so large trees without physics
    // behaviour cost one test.
    if (!object.activeSelf() || !object.subtreeHas(kHookPhysicsStep)) return;
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if ((c->hooks() & kHookPhysicsStep) && callable(*c)) c->OnPhysicsStep();
        // A component may switch off its own object; the remaining components and the children
        // then get no call in this step.
        if (!object.activeSelf()) return;
    }
    if (!object.childrenHave(kHookPhysicsStep)) return;
    // Jumps straight to children whose subtree has the hook: if only children 1 and 4 of five have
    // it, the loop visits those two and ends. The size is read again each time because a call may
    // add children.
    for (std::size_t i = object.nextChildWith(0, kHookPhysicsStep); i < object.children().size();
         i = object.nextChildWith(i + 1, kHookPhysicsStep))
        physicsCalls(*object.children()[i]);
}

void Engine::frameCalls(GameObject& object) {
    // The same walk as physicsCalls, for the frame hook. A component that turned its frame calls
    // off has the bit cleared in hooks(), so it is passed over without a virtual call.
    if (!object.activeSelf() || !object.subtreeHas(kHookFrame)) return;
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if ((c->hooks() & kHookFrame) && callable(*c)) c->OnFrame();
        if (!object.activeSelf()) return;
    }
    if (!object.childrenHave(kHookFrame)) return;
    for (std::size_t i = object.nextChildWith(0, kHookFrame); i < object.children().size();
         i = object.nextChildWith(i + 1, kHookFrame))
        frameCalls(*object.children()[i]);
}

void Engine::dispatchContacts() {
    const auto events = physics_->takeContactEvents();
    for (const auto& e : events) {
        // Tested before the colliders are read, since a call for an earlier event may have removed
        // one of them.
        if (!events.live(e)) continue;
        Collider2D* a = e.a;
        Collider2D* b = e.b;
        // A collider turned off by an earlier call of this step takes part in nothing more but its end.
        if (e.kind != Physics::ContactEvent::End && (!a->enabled() || !b->enabled())) continue;
        // A call may make either side go at once (a scene loaded on the spot): then the event ends there.
        auto deliver = [&](Collider2D* self, Collider2D* other) {
            GameObject& go = self->gameObject();
            // True here means "carry on": an inactive side hears nothing, but the other side still
            // gets its call.
            if (!go.activeInHierarchy()) return true;
            for (std::size_t i = 0; i < go.components().size(); ++i) {
                Component* c = go.components()[i].get();
                if (!(c->hooks() & kHookContact) || !callable(*c)) continue;
                if (e.kind == Physics::ContactEvent::Begin)
                    c->OnContactBegin(*other);
                else if (e.kind == Physics::ContactEvent::Persist)
                    c->OnContactPersist(*other);
                else
                    c->OnContactEnd(*other);
                // Checked after each call, before `other` or the component list is used again.
                // False also keeps the second side from being called.
                if (!events.live(e)) return false;
            }
            return true;
        };
        if (deliver(a, b)) deliver(b, a);
    }
}

// A root added during a walk is not in the copy and gets its first calls from the next snapshot.
const std::vector<GameObject*>& Engine::rootSnapshot() {
    // Roots move between the scene and the kept list while calls run, so walks take a copy first.
    // Destruction waits for the end of the frame, so the pointers stay valid meanwhile. The walks of a
    // frame never nest, so one buffer serves them all without allocating.
    walkRoots_.clear();
    for (const auto& r : sceneRoots_)
        walkRoots_.push_back(r.get());
    for (const auto& r : keptRoots_)
        walkRoots_.push_back(r.get());
    return walkRoots_;
}

// Starts come first so no component gets a physics step before its OnStart. Contacts are handed
// out after the world has stepped, so hooks that change bodies do not run inside the step.
void Engine::physicsStep() {
    startPending();
    time_.setInPhysicsStep(true);
    for (GameObject* root : rootSnapshot())
        physicsCalls(*root);
    physics_->step(time_.fixedDeltaTime());
    time_.advanceFixedTime();
    dispatchContacts();
    time_.setInPhysicsStep(false);
}

void Engine::frame(float realDelta) {
    inFrame_ = true;
    time_.beginFrame(realDelta);
    for (auto& s : systems_)
        s->afterInput(*this);
    startPending();

    // Frame time is saved up and spent in fixed steps. With steps of 0.02 s at normal speed, a
    // 0.05 s frame runs two and leaves 0.01; the next such frame has 0.06 and runs three. A time
    // scale of 0 adds nothing.
    physicsAccumulator_ += realDelta * time_.timeScale();
    int steps = 0;
    const float fixed = time_.fixedDeltaTime();
    // A small tolerance keeps 50 frames of 0.02 s from losing a step to rounding.
    while (physicsAccumulator_ >= fixed - 1e-6f && steps < kMaxStepsPerFrame) {
        physicsAccumulator_ -= fixed;
        physicsStep();
        ++steps;
    }
    // After a 0.5 s frame, eight steps use 0.16 and the remaining 0.34 is dropped. A remainder of
    // one step or less is kept.
    if (steps == kMaxStepsPerFrame && physicsAccumulator_ > fixed) physicsAccumulator_ = 0.0f;

    // Looks again because the physics steps may have created or activated components, which need
    // their OnStart before their first OnFrame.
    startPending();
    for (GameObject* root : rootSnapshot())
        frameCalls(*root);
    scheduler_.update(time_.deltaTime());
    for (auto& s : systems_)
        s->afterFrame(*this);

    // destroy() here only adds to pendingDestroy_, so the list being walked does not change. An
    // expired entry is marked by that call and removed by the erase below.
    for (auto& d : delayedDestroy_) {
        d.remaining -= time_.deltaTime();
        if (d.remaining <= 0.0f && d.object) destroy(d.object.get());
    }
    std::erase_if(delayedDestroy_,
                  [](const Delayed& d) { return !d.object || d.object->destroyRequested(); });
    // Runs once the walks, the scheduler and the systems are done, so none of them holds a pointer
    // to an object that goes here.
    applyDestructions();
    inFrame_ = false;

    if (pendingScene_) {
        // Taken out and cleared before loading. A scene that fails to load is then not tried again
        // every frame, and a loadScene made by an OnCreate of the new scene stays pending for the
        // next frame.
        std::string request = std::move(*pendingScene_);
        pendingScene_.reset();
        auto [name, index] = resolveScene(request);
        replaceScene(name, index);
    }
}

float Engine::stepFraction() const {
    // How far game time has moved towards the next physics step: 0.01 s saved of 0.02 gives 0.5.
    // The step loop's tolerance can leave the saved time slightly below zero, which the clamp
    // hides.
    return std::clamp(physicsAccumulator_ / time_.fixedDeltaTime(), 0.0f, 1.0f);
}

void Engine::markSubtreeDestroyRequested(GameObject& object) {
    object.markDestroyRequested();
    for (std::size_t i = 0; i < object.children().size(); ++i)
        markSubtreeDestroyRequested(*object.children()[i]);
}

void Engine::notifyDestroy(GameObject& object) {
    // Children hear OnDestroy before their parent, and nothing is freed yet. A component that
    // never had OnCreate gets no OnDestroy either.
    for (std::size_t i = 0; i < object.children().size(); ++i)
        notifyDestroy(*object.children()[i]);
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (c->created()) c->OnDestroy();
    }
}

void Engine::destroyComponentNow(Component& component) {
    if (component.created()) component.OnDestroy();
    auto owned = component.gameObject().detachComponent(&component);
}

void Engine::destroyNow(GameObject& object) {
    // The whole subtree is told while it still hangs in its place, so OnDestroy can use its
    // parents; only then is it detached and freed.
    notifyDestroy(object);
    if (GameObject* parent = object.parent()) {
        auto owned = parent->detachChild(&object);
        return;
    }
    for (auto* roots : {&sceneRoots_, &keptRoots_})
        for (auto it = roots->begin(); it != roots->end(); ++it)
            if (it->get() == &object) {
                // Held until the erase is done, so the object's destructor runs when the list no
                // longer contains it.
                auto owned = std::move(*it);
                roots->erase(it);
                return;
            }
}

void Engine::applyDestructions() {
    // OnDestroy may ask for more destructions; keep going until none are left.
    while (!pendingComponentDestroy_.empty() || !pendingDestroy_.empty()) {
        // Moved to a local list because an OnDestroy may queue more while this one is walked;
        // those wait for the next round of the loop.
        auto components = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& c : components)
            if (c) destroyComponentNow(*c);
        auto objects = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        // When a parent and its child are both queued, freeing the parent first takes the child
        // along, and the test then skips the child's entry.
        for (auto& o : objects)
            if (o) destroyNow(*o);
    }
}

} // namespace engine

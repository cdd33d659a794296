#pragma once

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Haptics.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/PoseJournal.h"
#include "engine/scene/Scheduler.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;
class EngineSystem;
class Physics;
class Prefs;

/// Everything a live scene runs on: its objects, the frame, physics, time, scheduling, preferences,
/// random numbers, input and the asset store. One per program (tests make their own).
class Engine {
public:
    struct Options {
        /// Where assets are looked up, in order (the source assets, then generated ones).
        std::vector<std::filesystem::path> assetRoots;
        /// The preferences file; "" keeps them in memory.
        std::string prefsPath;
        /// Another copy of the game holds the preferences file (Prefs::open): read it, save nothing.
        bool anotherCopyRuns = false;
        std::uint32_t seed = 1;
    };

    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& time() { return time_; }
    Physics& physics() { return *physics_; }
    Scheduler& scheduler() { return scheduler_; }
    Prefs& prefs() { return *prefs_; }
    /// Puts another store in the place of the one in use (a throwaway copy while the game plays by
    /// itself) and hands that one back, still open; `next` must not be null. Components look the store up at
    /// each use, so this is safe between frames and from a system's afterInput or sceneLoaded.
    std::unique_ptr<Prefs> swapPrefs(std::unique_ptr<Prefs> next);
    Random& random() { return random_; }
    Input& input() { return input_; }
    /// The buzzes the game asks of the player's phone or gamepad.
    Haptics& haptics() { return haptics_; }
    Assets& assets() { return *assets_; }
    /// The objects whose pose or place in the drawn world changed, for whoever keeps a copy of poses.
    PoseJournal& poseJournal() { return poseJournal_; }
    const PoseJournal& poseJournal() const { return poseJournal_; }

    /// Plugs a front-end service into the frame; the engine owns it. Returns it for convenience.
    template <class S> S* addSystem(std::unique_ptr<S> system) {
        S* raw = system.get();
        systems_.push_back(std::move(system));
        return raw;
    }
    /// The first plugged-in system of type S, or null.
    template <class S> S* system() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }

    // Scenes.
    /// Asks for the scene with this build index; it replaces the running scene after the frame.
    void loadScene(int buildIndex);
    /// Asks for a scene by name (a build-list name or a file under scenes/).
    void loadScene(std::string_view name);
    /// Loads a scene at once, outside a frame (start-up, tests). Throws DataError for bad data.
    void loadSceneNow(std::string_view nameOrIndex);
    /// Whether a load is waiting for the end of the frame.
    bool sceneLoadPending() const { return pendingScene_.has_value(); }
    const std::string& sceneName() const { return sceneName_; }
    /// The running scene's build index, or -1 for a scene outside the build list.
    int sceneBuildIndex() const { return sceneIndex_; }

    // Objects.
    /// A new empty object in the scene (under `parent` if given).
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    /// A copy of a template (or of any object) in the scene. The copy keeps the template's position and
    /// rotation unless given; its components get OnCreate before this returns.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, Vec3 position, float rotation,
                            GameObject* parent = nullptr);
    /// Destroys an object and its children at the end of the frame (searches still find it until then).
    void destroy(GameObject* object);
    /// Destroys an object after `delay` seconds of game time.
    void destroy(GameObject* object, float delay);
    /// Removes one component at the end of the frame.
    void destroy(Component* component);
    /// Keeps a root object (and its children) across scene loads.
    void keepAcrossLoads(GameObject* object);

    /// The first active object with this tag, in hierarchy order, or null.
    GameObject* findWithTag(std::string_view tag) const;
    /// Every active object with this tag.
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    /// The first component of type T on an active object, or null.
    template <class T> T* findComponent() const {
        T* found = nullptr;
        forEachActive([&](GameObject& go) {
            if (!found) found = go.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    /// An object by its path ("/Canvas/Panel"), active or not, or null.
    GameObject* findByPath(std::string_view path) const;
    /// Calls fn for every active object in hierarchy order while it returns true.
    void forEachActive(const std::function<bool(GameObject&)>& fn) const;
    /// Calls fn for every object, active or not, in hierarchy order.
    void forEachObject(const std::function<void(GameObject&)>& fn) const;
    /// Live objects (scene and kept ones).
    std::size_t objectCount() const;
    const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const { return sceneRoots_; }
    const std::vector<std::unique_ptr<GameObject>>& keptRoots() const { return keptRoots_; }

    // The frame.
    /// Runs one frame of `realDelta` seconds after input has been polled: systems, first-frame calls,
    /// physics steps with their contact calls, frame calls, scheduled calls, destructions, scene load.
    void frame(float realDelta);
    /// How far game time has run past the last physics step, as a fraction of a step (0 to 1): where
    /// between two steps the present moment lies, for drawing.
    float stepFraction() const;
    /// Whether the engine is inside a frame (used to defer work).
    bool inFrame() const { return inFrame_; }

private:
    // What objects and components tell the engine, and nothing else may.
    friend class GameObject;
    friend class Component;
    void objectActivated(GameObject& object);
    void objectDeactivated(GameObject& object);
    void componentAdded(Component& component);
    /// Something may have let a component waiting for its OnStart start (it was enabled, its object
    /// activated or moved under an active parent); until then the waiting list is not looked at.
    void startConditionsChanged() { startsMayBeDue_ = true; }
    /// Hands a root object over (it is being moved under a parent); null if it is not a root.
    std::unique_ptr<GameObject> releaseRoot(GameObject* object);
    /// Takes an object as a root of the scene.
    void adoptRoot(std::unique_ptr<GameObject> object);

    void createSubtree(GameObject& object);
    const std::vector<GameObject*>& rootSnapshot();
    void startPending();
    void physicsStep();
    void dispatchContacts();
    void frameCalls(GameObject& object);
    void physicsCalls(GameObject& object);
    void applyDestructions();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void notifyDestroy(GameObject& object);
    void markSubtreeDestroyRequested(GameObject& object);
    void replaceScene(const std::string& name, int index);
    std::pair<std::string, int> resolveScene(std::string_view nameOrIndex) const;

    Time time_;
    Scheduler scheduler_;
    PoseJournal poseJournal_;
    Random random_;
    Input input_;
    Haptics haptics_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<Physics> physics_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<std::unique_ptr<GameObject>> keptRoots_;
    std::vector<GameObject*> walkRoots_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    struct Delayed {
        Ref<GameObject> object;
        float remaining;
    };
    std::vector<Delayed> delayedDestroy_;
    std::optional<std::string> pendingScene_;
    std::string sceneName_;
    int sceneIndex_ = -1;
    float physicsAccumulator_ = 0.0f;
    bool inFrame_ = false;
    bool startsMayBeDue_ = false;
};

} // namespace engine

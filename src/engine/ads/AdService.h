#pragma once

#include "engine/ads/AdConfig.h"
#include "engine/ads/AdListener.h"
#include "engine/core/Ref.h"
#include "engine/scene/EngineSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class AdOverlay;
class Component;
class Engine;

/// The advertising service, local: no network and no advertiser. After initialise every placement
/// loads for a second of real time and becomes ready; show covers the screen with a placeholder ad
/// (AdOverlay) that counts down and can be closed early. While it shows, the program stops running
/// game frames and calls updateShowing instead, as a phone app stands still under a real ad.
/// Callbacks reach the listeners on the main thread: started from within show, the others at the
/// start of the next game frame. It never touches the time scale.
class AdService final : public EngineSystem {
public:
    /// Real seconds a placement takes to load, after initialise and again after each show.
    static constexpr float kLoadSeconds = 1.0f;
    /// The interstitial placement and its length in seconds.
    static constexpr const char* kVideo = "video";
    static constexpr float kVideoSeconds = 5.0f;
    /// The rewarded placement (closing it early gives up the reward) and its length in seconds.
    static constexpr const char* kRewardedVideo = "rewardedVideo";
    static constexpr float kRewardedVideoSeconds = 15.0f;

    /// A service for `engine` with this configuration; an unusable one is a warning (identifiers
    /// masked), and then no ad ever becomes ready.
    AdService(Engine& engine, AdConfig config);
    ~AdService() override;
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    /// The configuration, so the game reads its identifiers from here rather than from code.
    const AdConfig& config() const { return config_; }

    // The interface the game's ad manager uses.
    /// Registers a component that implements AdListener; a destroyed one is skipped, a second
    /// registration of the same one is ignored.
    template <class T> void addListener(T& listener) {
        addListener(listener, static_cast<AdListener&>(listener));
    }
    /// The same for a listener that is not itself the component whose life it follows.
    void addListener(Component& owner, AdListener& listener);
    /// Starts loading every placement. Needs a usable configuration and one of its identifiers;
    /// otherwise an error callback follows and nothing loads. Later calls change nothing.
    void initialize(const std::string& gameId, bool testMode);
    /// Whether an ad of `placement` can be shown now.
    bool isReady(const std::string& placement) const;
    /// Shows an ad of `placement` if it is ready (started callback at once); otherwise an error and a
    /// "failed" finish follow at the next frame.
    void show(const std::string& placement);

    // The program around the game.
    /// Whether an initialise has succeeded.
    bool isInitialized() const { return initialized_; }
    /// The test mode the successful initialise asked for.
    bool testMode() const { return testMode_; }
    /// Whether an ad covers the screen (the program then runs no game frames).
    bool showing() const { return overlay_ != nullptr; }
    /// The placement on screen, or "".
    const std::string& showingPlacement() const { return showing_; }
    /// Decides how the next ad shown (or the one on screen) ends: it ends so at its next update after
    /// the one that first showed it (scripted runs).
    void decideNext(ShowResult result) { decided_ = result; }
    /// Instead of a game frame while an ad shows: counts `realSeconds` off the ad and ends it when its
    /// time is up or a decided outcome is due. The display routes the pointer to the close button.
    void updateShowing(float realSeconds);
    /// While held, no placement is ready and nothing is shown, whoever asks (the game playing itself
    /// with nobody watching). Loading goes on, so the ads are there again once released.
    void hold(bool held) { held_ = held; }
    bool held() const { return held_; }
    /// Ends the ad on screen early: "skipped" (the close button).
    void close() { finish(ShowResult::Skipped); }

    // Recording and replaying runs.
    /// What decides whether an ad is ready: whether the service is initialised (and in test mode), held,
    /// and how long each placement has still to load (seconds, in the order of the placements).
    struct State {
        bool initialized = false;
        bool testMode = false;
        bool held = false;
        std::vector<float> loadLeft;
        /// Callbacks waiting for the next frame: kind (0 ready, 1 error, 2 finished), text, result.
        struct Queued {
            int kind = 0;
            std::string text;
            ShowResult result = ShowResult::Failed;
        };
        std::vector<Queued> queued;
    };
    State state() const;
    /// Puts a state back (a replay starts where its run found the service); a list of the wrong
    /// length leaves the loads as they are. An outcome decided and not used yet, and an instant ad
    /// still to end, are forgotten.
    void setState(const State& state);
    /// While on, nothing covers the screen: an ad shown ends before the next frame as decideNext() said
    /// (finished when nothing was), and until then the service is as busy as under a real ad, so the
    /// game sees the same frames as with one. A replay repeats the outcomes it recorded this way.
    void setInstant(bool instant) { instant_ = instant; }
    bool instant() const { return instant_; }
    /// Hears the outcome of every ad shown, as it ends (what a recording keeps), and whether it was
    /// shown between two frames (a script's click) rather than within one.
    void setOutcomeObserver(std::function<void(ShowResult, bool shownBetweenFrames)> observer) {
        outcomeObserver_ = std::move(observer);
    }

    /// Ends an instant ad shown in the frame before.
    void beforeFrame(Engine& engine, float& realDelta) override;
    /// Advances the loads by the frame's real time and delivers the queued callbacks.
    void afterInput(Engine& engine) override;

private:
    struct Placement {
        const char* name;
        float seconds;
        bool rewarded;
        /// Real seconds until loaded; 0 once ready, below 0 while idle.
        float loadLeft = -1.0f;
    };
    struct Listener {
        Ref<Component> owner;
        AdListener* listener;
    };
    struct Callback {
        enum class Kind { Ready, Error, Finished } kind;
        std::string text;
        ShowResult result = ShowResult::Failed;
    };

    Placement* find(const std::string& name);
    const Placement* find(const std::string& name) const;
    void finish(ShowResult result);
    /// Queues an error and a failed finish for a show that could not happen.
    void refuse(const std::string& placement, const std::string& why);
    void deliver(const Callback& c);

    Engine& engine_;
    AdConfig config_;
    std::vector<Placement> placements_;
    std::vector<Listener> listeners_;
    std::vector<Callback> queue_;
    bool initialized_ = false;
    bool testMode_ = false;
    bool held_ = false;
    std::string showing_;
    float remaining_ = 0.0f;
    bool firstUpdate_ = false;
    std::optional<ShowResult> decided_;
    std::unique_ptr<AdOverlay> overlay_;
    bool instant_ = false;
    /// The placement of an instant ad shown in this frame, which ends before the next; "" when none.
    std::string instantShowing_;
    std::function<void(ShowResult, bool)> outcomeObserver_;
    bool shownBetweenFrames_ = false;
};

} // namespace engine

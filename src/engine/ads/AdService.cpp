#include "engine/ads/AdService.h"

#include "engine/ads/AdOverlay.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"

namespace engine {

namespace {
/// Frame times add up with rounding errors; a wait this close to its end is over, so a second of
/// 1/60 s frames is 60 frames.
constexpr float kSlack = 1e-4f;
} // namespace

// The body reads config_ because the parameter has already been moved from.
AdService::AdService(Engine& engine, AdConfig config) : engine_(engine), config_(std::move(config)) {
    placements_.push_back({kVideo, kVideoSeconds, false});
    placements_.push_back({kRewardedVideo, kRewardedVideoSeconds, true});
    if (!config_.usable()) logWarning("ads are off: " + config_.problem);
}

// Defined here, where AdOverlay is a complete type; the header only forward-declares it and
// unique_ptr needs the full type to delete it.
AdService::~AdService() = default;

AdService::Placement* AdService::find(const std::string& name) {
    for (auto& p : placements_)
        if (name == p.name) return &p;
    return nullptr;
}

const AdService::Placement* AdService::find(const std::string& name) const {
    return const_cast<AdService*>(this)->find(name);
}

void AdService::addListener(Component& owner, AdListener& listener) {
    for (const auto& l : listeners_)
        if (l.owner.get() == &owner) return;
    listeners_.push_back({&owner, &listener});
}

void AdService::initialize(const std::string& gameId, bool testMode) {
    // Only a successful call sets the flag, so one refused for a wrong identifier can still be
    // followed by a good one.
    if (initialized_) return;
    if (!config_.usable()) {
        queue_.push_back({Callback::Kind::Error, "ads are off: " + config_.problem});
        return;
    }
    if (gameId != config_.playStoreId && gameId != config_.appStoreId) {
        queue_.push_back(
            {Callback::Kind::Error, "unknown game identifier \"" + AdConfig::mask(gameId) + "\""});
        return;
    }
    initialized_ = true;
    testMode_ = testMode;
    for (auto& p : placements_)
        p.loadLeft = kLoadSeconds;
}

bool AdService::isReady(const std::string& placement) const {
    const Placement* p = find(placement);
    return initialized_ && !held_ && !showing() && instantShowing_.empty() && p && p->loadLeft == 0.0f;
}

void AdService::refuse(const std::string& placement, const std::string& why) {
    queue_.push_back({Callback::Kind::Error, why});
    queue_.push_back({Callback::Kind::Finished, placement, ShowResult::Failed});
}

void AdService::show(const std::string& placement) {
    Placement* p = find(placement);
    if (!p) return refuse(placement, "no placement \"" + placement + "\"");
    if (showing() || !instantShowing_.empty()) return refuse(placement, "an ad is already on screen");
    if (held_) return refuse(placement, "ads are held back: nobody is playing");
    if (!isReady(placement)) return refuse(placement, "placement \"" + placement + "\" is not ready");

    // The next ad of this placement has to load again.
    p->loadLeft = -1.0f;
    if (instant_) {
        // Nothing covers the screen, but the ad takes the same place in the frames as a real one: it
        // ends after this frame (beforeFrame) and its outcome reaches the listeners in the next.
        std::vector<Listener> now = listeners_;
        for (const auto& l : now)
            if (l.owner) l.listener->OnAdStarted(placement);
        instantShowing_ = placement;
        return;
    }
    shownBetweenFrames_ = !engine_.inFrame();
    showing_ = placement;
    remaining_ = p->seconds;
    firstUpdate_ = true;
    overlay_ = std::make_unique<AdOverlay>(engine_, placement, p->rewarded, testMode_, p->seconds,
                                           [this] { close(); });
    // Listeners may register or go away while they are called; walk a copy.
    std::vector<Listener> now = listeners_;
    for (const auto& l : now)
        if (l.owner) l.listener->OnAdStarted(placement);
}

AdService::State AdService::state() const {
    State s;
    s.initialized = initialized_;
    s.testMode = testMode_;
    s.held = held_;
    for (const auto& p : placements_)
        s.loadLeft.push_back(p.loadLeft);
    for (const auto& c : queue_)
        s.queued.push_back({static_cast<int>(c.kind), c.text, c.result});
    return s;
}

void AdService::setState(const State& s) {
    initialized_ = s.initialized;
    testMode_ = s.testMode;
    held_ = s.held;
    if (s.loadLeft.size() == placements_.size())
        for (std::size_t i = 0; i < placements_.size(); ++i)
            placements_[i].loadLeft = s.loadLeft[i];
    queue_.clear();
    for (const auto& q : s.queued)
        if (q.kind >= 0 && q.kind <= 2)
            queue_.push_back({static_cast<Callback::Kind>(q.kind), q.text, q.result});
    decided_.reset();
    instantShowing_.clear();
}

void AdService::updateShowing(float realSeconds) {
    if (!showing()) return;
    // No time is taken off here, so a 5 second ad still has its full 5 seconds after its first
    // update.
    if (firstUpdate_) {
        // The frame that first shows the ad always shows it, decided or not.
        firstUpdate_ = false;
    } else if (decided_) {
        ShowResult r = *decided_;
        decided_.reset();
        finish(r);
        return;
    } else {
        remaining_ -= realSeconds;
    }
    // A decision still pending here means this was the first update; it is left for the next one.
    if (!decided_ && remaining_ <= kSlack) {
        finish(ShowResult::Finished);
        return;
    }
    // finish destroys the overlay, which is why both branches that end the ad return before this
    // line.
    overlay_->setRemaining(remaining_);
}

void AdService::finish(ShowResult result) {
    if (!showing()) return;
    std::string placement = std::move(showing_);
    showing_.clear();
    overlay_.reset();
    if (Placement* p = find(placement)) p->loadLeft = kLoadSeconds;
    queue_.push_back({Callback::Kind::Finished, placement, result});
    if (outcomeObserver_) outcomeObserver_(result, shownBetweenFrames_);
}

void AdService::beforeFrame(Engine&, float&) {
    if (instantShowing_.empty()) return;
    const ShowResult result = decided_.value_or(ShowResult::Finished);
    decided_.reset();
    std::string placement = std::move(instantShowing_);
    instantShowing_.clear();
    if (Placement* p = find(placement)) p->loadLeft = kLoadSeconds;
    queue_.push_back({Callback::Kind::Finished, placement, result});
}

void AdService::afterInput(Engine& engine) {
    const float dt = engine.time().unscaledDeltaTime();
    if (initialized_)
        for (auto& p : placements_)
            if (p.loadLeft > 0.0f) {
                p.loadLeft -= dt;
                if (p.loadLeft <= kSlack) p.loadLeft = 0.0f;
                // Queued once per load, as a timer at 0 no longer passes the test above; delivery
                // follows in this same call.
                if (p.loadLeft == 0.0f) queue_.push_back({Callback::Kind::Ready, p.name});
            }
    std::erase_if(listeners_, [](const Listener& l) { return !l.owner; });
    // A callback may queue more (a show that fails); those wait for the next frame.
    std::vector<Callback> due;
    due.swap(queue_);
    for (const auto& c : due)
        deliver(c);
}

void AdService::deliver(const Callback& c) {
    std::vector<Listener> now = listeners_;
    for (const auto& l : now) {
        // Tested again for each callback, because an earlier listener may have destroyed this
        // one's owner.
        if (!l.owner) continue;
        switch (c.kind) {
        case Callback::Kind::Ready:
            l.listener->OnAdReady(c.text);
            break;
        case Callback::Kind::Error:
            l.listener->OnAdError(c.text);
            break;
        case Callback::Kind::Finished:
            l.listener->OnAdFinished(c.text, c.result);
            break;
        }
    }
}

} // namespace engine

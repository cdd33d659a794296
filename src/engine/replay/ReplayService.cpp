#include "engine/replay/ReplayService.h"

#include "engine/ads/AdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/core/WholeFile.h"
#include "engine/prefs/Prefs.h"
#include "engine/replay/ReplayNotice.h"
#include "engine/replay/ReplayViewer.h"
#include "engine/replay/StateHash.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

/// How long a message stays on the screen (real seconds).
constexpr double kNoticeSeconds = 6.0;
/// The main menu's build index: what a replay goes back to, and the one scene that is no run.
constexpr int kMenu = 0;

/// What is kept across scene loads for the game (the music), by name: not what is laid over the game
/// for the player (a replay's controls, a message, an ad), which no run depends on.
std::vector<std::string> keptNames(const Engine& engine) {
    std::vector<std::string> names;
    for (const auto& root : engine.keptRoots())
        if (!root->getComponent<Canvas>()) names.push_back(root->name());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s.empty() ? "nothing" : s;
}

} // namespace

ReplayService::ReplayService(Engine& engine) : engine_(engine) {}

ReplayService::~ReplayService() {
    // The scene is gone by now: the run is kept without the final state's hash.
    if (!bestKey_.empty() && spanOpen_) saveBest(false);
}

void ReplayService::flush() {
    if (!bestKey_.empty() && spanOpen_ && !playing()) saveBest(true);
}

// --- recording ---------------------------------------------------------------------------------------

void ReplayService::hookAds() {
    if (adsHooked_) return;
    adsHooked_ = true;
    if (auto* ads = engine_.system<AdService>())
        ads->setOutcomeObserver([this](ShowResult result, bool shownBetweenFrames) {
            if (active_ || !spanOpen_) return;
            // An ad belongs with the frame it was shown in: the one recorded last, or the next one
            // when a click between frames showed it.
            if (shownBetweenFrames)
                nextOutcome_ = result;
            else if (pending_)
                pending_->ad = result;
        });
}

void ReplayService::startSpan() {
    span_ = Recording{};
    span_.version = Recording::thisVersion();
    span_.platform = Recording::thisPlatform();
    span_.scene = engine_.sceneName();
    span_.buildIndex = engine_.sceneBuildIndex();
    span_.start = WorldState::capture(engine_);
    engine_.prefs().forEach([&](const std::string& key, const Prefs::Value& value) {
        // A run kept in the preferences is no part of how a run plays, and would grow every
        // recording by a recording.
        if (const auto* text = std::get_if<std::string>(&value); text && Recording::looksLikeText(*text))
            return;
        span_.prefs.emplace_back(key, value);
    });
    span_.kept = keptNames(engine_);
    writer_ = FrameWriter{};
    pending_.reset();
    clicks_.clear();
    nextOutcome_.reset();
    spanFrames_ = 0;
    spanOpen_ = true;
}

void ReplayService::endSpan(bool dropLast) {
    if (!spanOpen_) return;
    if (dropLast && pending_) {
        // The frame that asked for the next scene: a replay ends before it.
        pending_.reset();
        if (spanFrames_ % Recording::kCheckEvery == 0 && !span_.checks.empty()) span_.checks.pop_back();
        --spanFrames_;
    }
    if (!bestKey_.empty()) saveBest(false);
    if (keepLastRun_ && span_.buildIndex != kMenu && spanFrames_ > 0) lastRun_ = snapshot(false);
    spanOpen_ = false;
    // Its memory goes back: a long run's frames are a few hundred kilobytes.
    writer_ = FrameWriter{};
    pending_.reset();
}

Recording ReplayService::snapshot(bool hashNow) {
    // The span holds everything but the frames and the final hash, which are set below.
    Recording r = span_;
    FrameWriter frames = writer_;
    if (pending_) {
        frames.add(pending_->dt, pending_->input, pending_->clicks);
        if (pending_->ad) frames.setLastOutcome(*pending_->ad);
    }
    r.frames = frames.stream();
    r.frameCount = frames.frames();
    if (hashNow && pending_)
        r.finalHash =
            StateHash::final(engine_, pending_->input.screenWidth(), pending_->input.screenHeight());
    return r;
}

std::optional<Recording> ReplayService::currentRun(bool frameIsOver) {
    if (!spanOpen_ || playing()) return std::nullopt;
    return snapshot(frameIsOver);
}

std::optional<Recording> ReplayService::runToKeep() {
    if (spanOpen_ && !playing() && (span_.buildIndex != kMenu || !lastRun_) && spanFrames_ > 0)
        return snapshot(true);
    return lastRun_;
}

void ReplayService::amendStart(const std::string& key, const Prefs::Value& value) {
    if (!spanOpen_ || spanFrames_ > 0) return;
    for (auto& [k, v] : span_.prefs)
        if (k == key) {
            v = value;
            return;
        }
    span_.prefs.emplace_back(key, value);
    std::sort(span_.prefs.begin(), span_.prefs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

void ReplayService::noteClick(const GameObject& object) {
    if (spanOpen_ && !playing()) clicks_.push_back({object.path(), !engine_.inFrame()});
}

void ReplayService::keepAsBest(const std::string& key) {
    if (!spanOpen_ || playing() || key.empty()) return;
    bestKey_ = key;
    bestStore_ = &engine_.prefs();
    bestDue_ = engine_.time().preciseUnscaledTime() + kBestTail;
}

void ReplayService::saveBest(bool hashNow) {
    const std::string key = std::exchange(bestKey_, {});
    bestDue_ = -1.0;
    // The store the best was set in (the player's, or the attract mode's throwaway copy) must be the
    // one it goes to.
    if (key.empty() || &engine_.prefs() != bestStore_) return;
    engine_.prefs().setString(key, snapshot(hashNow).toText());
}

// --- playing -----------------------------------------------------------------------------------------

std::string ReplayService::play(Recording recording, Options options) {
    if (playing()) return "a replay is playing already";
    if (std::string why = recording.problem(); !why.empty()) return why;
    if (!engine_.assets().sceneFile(recording.scene))
        return "this replay is of a scene this version does not have (\"" + recording.scene + "\")";
    try {
        // Whatever made it, it goes through the checks a file goes through before anything plays.
        recording = Recording::fromBytes(recording.toBytes());
    } catch (const Recording::Error& e) {
        return e.what();
    }
    request_ = std::move(recording);
    options_ = options;
    over_ = false;
    verdict_.clear();
    return "";
}

std::string ReplayService::watchAgain() {
    // A replay of a run replays its click on "Watch again" too, to no effect.
    if (active_) return "";
    if (playing()) return "a replay is playing already";
    if (!spanOpen_ || spanFrames_ == 0) return "nothing of this run is recorded";
    // The state to come back to is the one after this frame: the replay starts at the next one.
    watchAgainAsked_ = true;
    return "";
}

std::string ReplayService::playStored(const std::string& key, Options options) {
    const std::string text = engine_.prefs().getString(key, "");
    if (text.empty()) return "no run is kept";
    try {
        return play(Recording::fromText(text), options);
    } catch (const Recording::Error& e) {
        logWarning("the run kept under \"" + key + "\" cannot be played (" + e.what() +
                   "); it is left as it is");
        return e.what();
    }
}

std::string ReplayService::watch(std::string_view bytesOrLink) {
    std::string why;
    try {
        why = play(Recording::fromFileBytes(bytesOrLink), {After::BackToMenu, true});
    } catch (const Recording::Error& e) {
        why = e.what();
    }
    if (!why.empty()) {
        // The player is told what is wrong; the details past the first colon are for the log.
        std::string told = why.substr(0, why.find(": ")) + ".";
        told[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(told[0])));
        notify(told);
    }
    return why;
}

void ReplayService::notify(const std::string& message) {
    notice_ = std::make_unique<ReplayNotice>(engine_, message);
    noticeUntil_ = engine_.time().preciseUnscaledTime() + kNoticeSeconds;
}

bool ReplayService::hasStored(const std::string& key) const {
    const std::string text = engine_.prefs().getString(key, "");
    if (text.empty()) return false;
    try {
        const std::string why = Recording::fromText(text).problem();
        if (why.empty()) return true;
        logWarning("the run kept under \"" + key + "\" cannot be played (" + why + "); it is left as it is");
        return false;
    } catch (const Recording::Error& e) {
        logWarning("the run kept under \"" + key + "\" cannot be played (" + e.what() +
                   "); it is left as it is");
        return false;
    }
}

bool ReplayService::begin() {
    const Recording& r = *request_;
    if (!r.kept.empty() && engine_.keptRoots().empty() && !booted_) {
        // The run began beside objects the main menu makes and keeps (the music); a program that has
        // none yet runs the menu's first frame, which makes them, before the replay starts.
        booted_ = true;
        if (engine_.sceneBuildIndex() != kMenu) engine_.loadSceneNow(std::to_string(kMenu));
        return false;
    }
    booted_ = false;
    dropKeptIfNone(r);
    if (keptNames(engine_) != r.kept)
        logWarning("this replay's run began beside " + joined(r.kept) + ", and here there is " +
                   joined(keptNames(engine_)) + ": it may not go as it went");

    playingRun_ = std::move(*request_);
    request_.reset();
    // The click that asked for the replay is none of the run's.
    clicks_.clear();
    nextOutcome_.reset();
    live_ = WorldState::capture(engine_);
    real_ = engine_.input();
    if (options_.after == After::BackToRun) {
        // The run stays open, held where it is, to go on after the replay.
        if (!bestKey_.empty()) saveBest(true);
    } else {
        endSpan(true);
    }
    livePrefs_ = engine_.swapPrefs(engine_.prefs().copyInMemory(playingRun_->prefs));
    if (auto* ads = engine_.system<AdService>()) ads->setInstant(true);
    loading_ = true;
    try {
        engine_.loadSceneNow(playingRun_->scene);
    } catch (const DataError& e) {
        loading_ = false;
        verdict_ = std::string("this replay cannot be played here: ") + e.what();
        logError(verdict_);
        active_ = true;
        endReplay();
        return false;
    }
    loading_ = false;
    reader_.emplace(playingRun_->frames);
    total_ = playingRun_->seconds();
    played_ = 0.0;
    divergedAt_ = 0;
    lastFramePlayed_ = false;
    speed_ = 1;
    skipTo_ = -1;
    restartTo_ = -1;
    stopAsked_ = false;
    verdict_.clear();
    if (options_.controls) viewer_ = std::make_unique<ReplayViewer>(engine_);
    active_ = true;
    return true;
}

void ReplayService::dropKeptIfNone(const Recording& r) {
    if (!r.kept.empty()) return;
    // The run began without what a menu keeps (started in its own scene): so does its replay, or the
    // scene's own music manager would give way to the one kept.
    std::vector<GameObject*> kept;
    for (const auto& root : engine_.keptRoots())
        if (!root->getComponent<Canvas>()) kept.push_back(root.get());
    for (GameObject* root : kept)
        engine_.destroyNow(root);
}

void ReplayService::restart() {
    const long to = std::exchange(restartTo_, -1);
    // As at the first start: what the first pass kept (its own scene's music) goes if the run had none.
    dropKeptIfNone(*playingRun_);
    // The copy the replay played on goes, and a fresh one takes its place.
    engine_.swapPrefs(livePrefs_->copyInMemory(playingRun_->prefs));
    loading_ = true;
    engine_.loadSceneNow(playingRun_->scene);
    loading_ = false;
    reader_.emplace(playingRun_->frames);
    played_ = 0.0;
    divergedAt_ = 0;
    lastFramePlayed_ = false;
    skipTo_ = to;
    setMuted(true);
}

void ReplayService::conclude() {
    if (!active_ || !lastFramePlayed_) return;
    if (playingRun_->finalHash && divergedAt_ == 0 &&
        StateHash::final(engine_, lastWidth_, lastHeight_) != *playingRun_->finalHash)
        divergedAt_ = playingRun_->frameCount;
    verdict_ = divergedAt_ ? "this replay diverged at frame " + std::to_string(divergedAt_) : "";
    if (!verdict_.empty()) logWarning(verdict_);
    endReplay();
}

void ReplayService::endReplay() {
    active_ = false;
    reader_.reset();
    setMuted(false);
    skipTo_ = -1;
    restartTo_ = -1;
    switch (options_.after) {
    case After::Quit:
        viewer_.reset();
        over_ = true;
        break;
    case After::BackToRun:
        if (verdict_.empty() && lastFramePlayed_) {
            viewer_.reset();
            restoreLive();
        } else {
            // The run cannot be had back as it was: the menu, with the player's own state.
            logWarning("the run the replay was of cannot be gone back to; back to the menu");
            endSpan(false);
            backToMenu();
        }
        break;
    case After::BackToMenu:
        backToMenu();
        break;
    }
    playingRun_.reset();
}

void ReplayService::backToMenu() {
    viewer_.reset();
    // What the main menu makes and keeps (the music) is made afresh, as at launch: the replay has
    // left it as its own run had it.
    for (const auto& root : engine_.keptRoots())
        engine_.destroy(root.get());
    engine_.loadScene(kMenu);
    returning_ = true;
}

void ReplayService::restoreLive() {
    if (livePrefs_) engine_.swapPrefs(std::move(livePrefs_));
    live_.restore(engine_);
    if (auto* ads = engine_.system<AdService>()) ads->setInstant(false);
}

void ReplayService::stop() {
    if (request_ && !active_) {
        request_.reset();
        return;
    }
    if (!active_) return;
    stopAsked_ = true;
    if (options_.after == After::BackToRun) {
        // The run is had back by playing the rest, fast and unheard.
        skipTo_ = playingRun_->frameCount;
        setMuted(true);
    }
}

void ReplayService::setMuted(bool muted) {
    if (muted == muted_) return;
    auto* audio = engine_.system<AudioSystem>();
    if (!audio) return;
    muted_ = muted;
    if (muted) {
        gainBeforeMute_ = audio->groupGain("Master");
        audio->setGroupGain("Master", 0.0f);
    } else {
        audio->setGroupGain("Master", gainBeforeMute_);
    }
}

void ReplayService::act(int command, float at) {
    using Kind = ReplayViewer::Command::Kind;
    switch (static_cast<Kind>(command)) {
    case Kind::Back:
        stop();
        break;
    case Kind::Speed:
        speed_ = speed_ == 1 ? 2 : speed_ == 2 ? 4 : 1;
        break;
    case Kind::Seek: {
        if (stopAsked_) break;
        const long target = std::clamp(std::lround(at * static_cast<float>(playingRun_->frameCount)), 1L,
                                       playingRun_->frameCount);
        if (target > reader_->frame()) {
            skipTo_ = target;
            setMuted(true);
        } else if (target < reader_->frame()) {
            restartTo_ = target;
        }
        break;
    }
    case Kind::None:
        break;
    }
}

bool ReplayService::runAnotherFrame() {
    if (!active_ || lastFramePlayed_) return false;
    bool more;
    if (skipTo_ >= 0) {
        if (reader_->frame() >= skipTo_) {
            skipTo_ = -1;
            if (!stopAsked_) setMuted(false);
            more = false;
        } else {
            more = !drawn_ || std::chrono::steady_clock::now() - stepStart_ < kSkipBudget;
        }
    } else {
        more = framesThisStep_ < speed_;
    }
    extraFrame_ = more;
    return more;
}

// --- sharing -----------------------------------------------------------------------------------------

void ReplayService::saveOrShare() {
    if (spanOpen_ && !playing()) shareAsked_ = true;
}

std::string ReplayService::takeShareMessage() {
    return std::exchange(shareMessage_, {});
}

void ReplayService::share() {
    const Recording r = snapshot(true);
    if (shareHandler_) {
        shareMessage_ = shareHandler_(r.toText());
        return;
    }
    if (saveFolder_.empty()) {
        logWarning("the replay is not saved: there is no folder to save it in");
        shareMessage_ = "Not saved";
        return;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::error_code made;
    std::filesystem::create_directories(saveFolder_, made);
    std::filesystem::path path = std::filesystem::path(saveFolder_) / (std::string("towsmash-") + stamp);
    // Two saves in one second are two files.
    std::filesystem::path file = path.string() + Recording::kFileExtension;
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = path.string() + "-" + std::to_string(n) + Recording::kFileExtension;
    if (std::string why = WholeFile::write(file, r.toBytes()); !why.empty()) {
        logWarning("the replay could not be saved as " + file.string() + " (" + why + ")");
        shareMessage_ = "Not saved";
        return;
    }
    logInfo("saved the replay as " + file.string());
    shareMessage_ = "Saved";
}

// --- the frame ---------------------------------------------------------------------------------------

void ReplayService::beforeFrame(Engine& engine, float& realDelta) {
    if (!extraFrame_) {
        framesThisStep_ = 0;
        stepStart_ = std::chrono::steady_clock::now();
    }
    inExtra_ = extraFrame_;
    extraFrame_ = false;
    ++framesThisStep_;
    if (returning_) return;

    if (!active_ && !request_) {
        // Between frames: the state now is the one after the last frame recorded.
        if (watchAgainAsked_) {
            watchAgainAsked_ = false;
            if (std::string why = play(snapshot(true), {After::BackToRun, true}); !why.empty())
                logWarning("the run cannot be watched again: " + why);
        }
        if (shareAsked_) {
            shareAsked_ = false;
            share();
        }
        if (!bestKey_.empty() && spanOpen_ && engine.time().preciseUnscaledTime() >= bestDue_) saveBest(true);
    }
    if (request_ && !active_ && !begin()) return;
    if (!active_) return;

    if (lastFramePlayed_) {
        conclude();
        return;
    }
    if (restartTo_ >= 0) restart();
    if (stopAsked_ && options_.after != After::BackToRun) {
        endReplay();
        return;
    }
    if (!reader_->next()) {
        // An empty recording.
        lastFramePlayed_ = true;
        conclude();
        return;
    }
    realDelta = reader_->dt();
    // As in the run: the ad's outcome is decided before anything shows it, and a script's clicks come
    // before the frame.
    if (auto ad = reader_->ad())
        if (auto* ads = engine.system<AdService>()) ads->decideNext(*ad);
    for (const ProgramClick& c : reader_->clicks())
        if (c.beforeFrame) click(c);
}

void ReplayService::click(const ProgramClick& c) {
    GameObject* target = engine_.findByPath(c.path);
    Button* button = target ? target->getComponent<Button>() : nullptr;
    if (!button) {
        if (divergedAt_ == 0) divergedAt_ = reader_->frame();
        return;
    }
    button->Click();
}

void ReplayService::afterInput(Engine& engine) {
    hookAds();
    Input& input = engine.input();
    if (returning_) {
        // The replay's scene has one frame left while the menu loads: nothing of the player's reaches it.
        real_ = input;
        Input neutral;
        neutral.setScreenSize(real_.screenWidth(), real_.screenHeight());
        input = neutral;
        return;
    }
    if (active_) {
        real_ = input;
        if (viewer_ && !inExtra_) {
            const ReplayViewer::Command c = viewer_->handle(real_, played_, total_);
            act(static_cast<int>(c.kind), c.at);
        }
        input = reader_->input();
        lastWidth_ = input.screenWidth();
        lastHeight_ = input.screenHeight();
        for (const ProgramClick& c : reader_->clicks())
            if (!c.beforeFrame) click(c);
        return;
    }
    if (!spanOpen_) return;
    if (writer_.size() > Recording::kMaxFrameBytes) {
        // Past what a recording may hold the run is no longer kept (hours on end in one scene).
        logWarning("this run is too long to be recorded any further; it cannot be watched again");
        spanOpen_ = false;
        pending_.reset();
        writer_ = FrameWriter{};
        bestKey_.clear();
        return;
    }
    if (pending_) {
        writer_.add(pending_->dt, pending_->input, pending_->clicks);
        if (pending_->ad) writer_.setLastOutcome(*pending_->ad);
    } else {
        pending_.emplace();
    }
    pending_->dt = engine.time().unscaledDeltaTime();
    pending_->input = input;
    pending_->clicks.swap(clicks_);
    clicks_.clear();
    pending_->ad = std::exchange(nextOutcome_, std::nullopt);
    ++spanFrames_;
}

void ReplayService::afterFrame(Engine& engine) {
    if (notice_ && engine.time().preciseUnscaledTime() >= noticeUntil_) notice_.reset();
    if (returning_) {
        engine.input() = real_;
        return;
    }
    if (active_) {
        const long n = reader_->frame();
        played_ += reader_->dt();
        if (n % Recording::kCheckEvery == 0 && divergedAt_ == 0) {
            const auto index = static_cast<std::size_t>(n / Recording::kCheckEvery - 1);
            if (index < playingRun_->checks.size() && StateHash::check(engine) != playingRun_->checks[index])
                divergedAt_ = n;
        }
        lastFramePlayed_ = reader_->atEnd();
        engine.input() = real_;
        if (viewer_) viewer_->show(played_, total_, speed_, skipTo_ >= 0);
        if (lastFramePlayed_ && options_.after == After::Quit) over_ = true;
        return;
    }
    if (spanOpen_ && spanFrames_ > 0 && spanFrames_ % Recording::kCheckEvery == 0 &&
        static_cast<long>(span_.checks.size()) < spanFrames_ / Recording::kCheckEvery)
        span_.checks.push_back(StateHash::check(engine));
}

void ReplayService::sceneLoaded(Engine& engine) {
    if (loading_) {
        // The replay's own scene: the engine as the run found it, before any of its objects is made.
        playingRun_->start.restore(engine);
        return;
    }
    if (active_) {
        // A scene the recording never asked for: the replay has gone another way.
        if (divergedAt_ == 0) divergedAt_ = reader_ ? reader_->frame() : 1;
        lastFramePlayed_ = true;
        return;
    }
    if (returning_) {
        returning_ = false;
        restoreLive();
    }
    endSpan(true);
    startSpan();
}

} // namespace engine

#pragma once

#include "engine/ads/AdListener.h"
#include "engine/input/Input.h"
#include "engine/replay/FrameReader.h"
#include "engine/replay/FrameWriter.h"
#include "engine/replay/Recording.h"
#include "engine/replay/WorldState.h"
#include "engine/scene/EngineSystem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Prefs;
class ReplayNotice;
class ReplayViewer;

/// Records every run and plays runs again.
///
/// Recording: a run is the time one scene runs, from its load to the next (the main menu is a scene
/// too). What reached the game in each frame is kept as it came in, at one point of the frame: after the
/// program's own drivers (the autoplay) and before the user interface routes it, so that a player, a
/// script and the autoplay are recorded alike; with it the frame's time step, the clicks the program
/// made on buttons by itself and the outcome of an ad shown in the frame (Recording, FrameWriter). The
/// frame that asks for the next scene is left out: a replay ends before it.
///
/// Playing: a replay starts at a frame's start. The player's preferences are set aside for a copy made
/// from the recording's, so nothing a replay does is saved; the random numbers, clocks, counters and
/// the ad service are put where the run found them (WorldState), ads end at once as recorded, and each
/// frame gets the recorded step and input in place of the player's. Every few seconds and at the end
/// the state is checked against the recording; a replay that goes elsewhere says at which frame. After
/// it the program goes on as the options say: it stops (the command line's --replay), it is back in
/// the run it replayed exactly as it was (the panels' "Watch again"), or it is back in the main menu
/// with the player's own state (everything else). While a replay plays, nothing is recorded.
class ReplayService final : public EngineSystem {
public:
    explicit ReplayService(Engine& engine);
    ~ReplayService() override;
    ReplayService(const ReplayService&) = delete;
    ReplayService& operator=(const ReplayService&) = delete;

    // --- recording --------------------------------------------------------------------------------
    /// The run in the scene now, every frame so far; with the hash of the state now when the frame is
    /// over (between frames). Empty while a replay plays or before the first scene.
    std::optional<Recording> currentRun(bool frameIsOver);
    /// Keeps the last run that ended with its scene (the main menu's time is not a run here), for
    /// runToKeep(); off unless asked for (the command line's --record), as it holds its frames.
    void keepLastRun(bool keep) { keepLastRun_ = keep; }
    /// The run to keep for the command line's --record between frames: the one in the scene now unless
    /// that is the main menu (build index 0) and a run came before it. Empty when there is none.
    std::optional<Recording> runToKeep();
    /// A saved value the program set after the scene's load and before its first frame (the command
    /// line's --scene sets the mode): the run is recorded as starting with it.
    void amendStart(const std::string& key, const Prefs::Value& value);
    /// A click the program made on an object's button by itself (a script's "click", the autoplay's
    /// presses): it is recorded with the frame it came in.
    void noteClick(const GameObject& object);
    /// Keeps the run in the scene now under the preference `key` (a text), as the best: a few seconds
    /// later, so that the moment after is in it, or at once when the scene ends first. The value is
    /// the recording's text; it is left out of every recording's copy of the preferences.
    void keepAsBest(const std::string& key);
    /// The program is about to stop: a best run still waiting for its moment after is kept now.
    void flush();
    /// Seconds of real time kept after keepAsBest().
    static constexpr double kBestTail = 2.5;

    // --- playing ----------------------------------------------------------------------------------
    enum class After {
        /// Nothing more: the state stays as the replay left it (the command line, which then stops).
        Quit,
        /// Back in the run that was replayed, as it was before (it must have reached the same state).
        BackToRun,
        /// Back in the main menu (build index 0) with the player's own state.
        BackToMenu
    };
    struct Options {
        After after = After::BackToMenu;
        /// The controls over the replay (ReplayViewer): back, the bar, the speed.
        bool controls = true;
    };
    /// Plays `recording` from the next frame on. Returns "" or why it cannot be played ("this replay was
    /// made by another version (...)", a scene this build does not have, a replay already playing).
    std::string play(Recording recording, Options options);
    /// The run in this scene from its start, then back to it ("Watch again"). "" or why not.
    std::string watchAgain();
    /// Plays the run kept under `key` (keepAsBest), then back to the menu. "" or why not; a kept text
    /// that is damaged or another version's is left as it is and named in a warning.
    std::string playStored(const std::string& key, Options options);
    std::string playStored(const std::string& key) {
        return playStored(key, Options{After::BackToMenu, true});
    }
    /// Opens a replay the player brought (a file's bytes, or a link's text): watched with the controls,
    /// then back to the menu. "" or why it is refused ("this replay was made by another version (...)",
    /// "this replay is damaged: ..."); a refusal is also shown on the screen for a while.
    std::string watch(std::string_view bytesOrLink);
    /// Shows a short message over the game for a few seconds.
    void notify(const std::string& message);
    /// Whether a run is kept under `key` that this build can play.
    bool hasStored(const std::string& key) const;
    /// Whether a replay is asked for or playing (until the program is back where the options said).
    bool playing() const { return request_ || active_ || returning_; }
    /// Whether the replay's controls are showing.
    bool watching() const { return viewer_ != nullptr; }
    /// Ends the replay early: back as its options said (to the run after going fast to its end).
    void stop();
    /// A Quit replay has played its last frame (the program then stops, and calls conclude()).
    bool over() const { return over_ || (active_ && lastFramePlayed_ && options_.after == After::Quit); }
    /// Between frames, after a replay's last frame: checks the state reached against the recording's
    /// and ends the replay (verdict()). The next frame does it by itself; a program that stops calls it.
    void conclude();
    /// How the last replay went: "" when it reached the recorded state, else what happened ("this replay
    /// diverged at frame N"), also for one stopped before its end ("").
    const std::string& verdict() const { return verdict_; }
    /// The frame loop asks after each engine frame: another one now, in the same drawn frame? (A replay
    /// at 2x and 4x, or going fast to a moment.)
    bool runAnotherFrame();
    /// Whether frames are drawn (a window, a page): going fast to a moment then takes a little of each
    /// drawn frame, so the bar is seen moving; headless it goes there at once.
    void setDrawn(bool drawn) { drawn_ = drawn; }
    /// How long a drawn frame may spend going fast to a moment of the replay (wall time).
    static constexpr std::chrono::milliseconds kSkipBudget{25};

    // --- sharing ----------------------------------------------------------------------------------
    /// The host's way to share a run's link (the browser's share sheet or the clipboard): given the
    /// recording's text, it returns what the player is told ("" for nothing). Without one, runs are
    /// saved as files.
    void setShareHandler(std::function<std::string(const std::string& text)> handler) {
        shareHandler_ = std::move(handler);
    }
    /// Whether the share button says "Share" (links) rather than "Save replay" (files). While a replay
    /// plays, what it said where the run was played: the panel looks as the player saw it.
    bool sharesLinks() const {
        if (active_ || loading_) return playingRun_ && playingRun_->platform == "browser";
        return static_cast<bool>(shareHandler_);
    }
    /// Where saveOrShare() writes files ("" until the program says).
    void setSaveFolder(std::string folder) { saveFolder_ = std::move(folder); }
    /// Shares the run in this scene (sharesLinks()) or saves it as a .towsmash-replay file in the save
    /// folder, written whole or not at all: at the next frame's start, with the state the frame left.
    void saveOrShare();
    /// What the player is to be told about the last share or save ("Saved", "Not saved", or what the
    /// share handler said), once; "" when there is nothing new.
    std::string takeShareMessage();

    void beforeFrame(Engine& engine, float& realDelta) override;
    void afterInput(Engine& engine) override;
    void afterFrame(Engine& engine) override;
    void sceneLoaded(Engine& engine) override;

private:
    void startSpan();
    void endSpan(bool sceneGone);
    Recording snapshot(bool hashNow);
    void saveBest(bool hashNow);
    void hookAds();

    void share();
    bool begin();
    void restart();
    void dropKeptIfNone(const Recording& r);
    void endReplay();
    void backToMenu();
    void restoreLive();
    void setMuted(bool muted);
    void act(int command, float at);
    void click(const ProgramClick& click);

    Engine& engine_;

    // Recording.
    bool spanOpen_ = false;
    Recording span_;
    FrameWriter writer_;
    /// The frame recorded last, kept back until the next begins: the frame that asks for the next
    /// scene is left out, and an ad's outcome comes after its frame.
    std::optional<RecordedFrame> pending_;
    std::vector<ProgramClick> clicks_;
    /// The outcome of an ad shown between frames: it belongs with the next frame.
    std::optional<ShowResult> nextOutcome_;
    long spanFrames_ = 0;
    std::optional<Recording> lastRun_;
    bool keepLastRun_ = false;
    bool adsHooked_ = false;
    std::string bestKey_;
    double bestDue_ = -1.0;
    const Prefs* bestStore_ = nullptr;

    // Playing.
    std::optional<Recording> request_;
    Options options_;
    std::optional<Recording> playingRun_;
    bool active_ = false;
    bool loading_ = false;
    bool returning_ = false;
    bool booted_ = false;
    bool over_ = false;
    bool stopAsked_ = false;
    std::string verdict_;
    long divergedAt_ = 0;
    std::optional<FrameReader> reader_;
    double total_ = 0.0;
    double played_ = 0.0;
    int lastWidth_ = 0, lastHeight_ = 0;
    WorldState live_;
    std::unique_ptr<Prefs> livePrefs_;
    Input real_;
    std::unique_ptr<ReplayViewer> viewer_;
    std::unique_ptr<ReplayNotice> notice_;
    double noticeUntil_ = 0.0;
    int speed_ = 1;
    long skipTo_ = -1;
    long restartTo_ = -1;
    bool muted_ = false;
    float gainBeforeMute_ = 1.0f;
    bool extraFrame_ = false;
    bool drawn_ = false;
    bool inExtra_ = false;
    bool lastFramePlayed_ = false;
    bool watchAgainAsked_ = false;
    bool shareAsked_ = false;
    std::string shareMessage_;
    int framesThisStep_ = 0;
    std::chrono::steady_clock::time_point stepStart_;

    std::function<std::string(const std::string&)> shareHandler_;
    std::string saveFolder_;
};

} // namespace engine

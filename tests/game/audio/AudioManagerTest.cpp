/*
 * Loads small scenes into a real engine and checks how the manager starts up, survives scene
 * loads, gives way to one already registered, and plays, pauses and fades its sounds. Most tests
 * build a Menu, which loads the scene and runs one frame so that start-up is over, then call the
 * manager and read the result from the AudioSource behind an entry. Random volume and pitch are
 * checked by reseeding the engine's generator and drawing the same numbers from a second one.
 * Fades are checked by counting frames of 1/60 s.
 */
#include "game/audio/AudioManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace game;

namespace {

std::unique_ptr<engine::Engine> audioEngine() {
    return testsupport::makeEngine(
        {testsupport::fixtures() / "audio", testsupport::gameAssets(), testsupport::generatedAssets()});
}

/// The menu with its manager, started.
struct Menu {
    std::unique_ptr<engine::Engine> e = audioEngine();
    AudioManager* audio = nullptr;

    Menu() {
        e->loadSceneNow("Menu");
        testsupport::runFrames(*e, 1);
        audio = e->findComponent<AudioManager>();
    }
    engine::AudioSource& source(const char* name, int nth = 0) {
        // The count goes down only on a matching name, since && skips the right side otherwise.
        // With "Dup" and nth 1, the first match compares 1 and leaves 0, and the second match is
        // returned.
        for (const Sound& s : audio->sounds)
            if (s.name == name && nth-- == 0) return *s.source;
        throw std::runtime_error(std::string("no sound ") + name);
    }
};

// An empty optional leaves the preference unset, as on a first launch; the After values are what
// the store must hold once the manager has started.
struct StartCase {
    std::optional<int> music, sound;
    int musicAfter, soundAfter;
    bool menuMusic;
};

class AudioManagerStartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(AudioManagerStartUp, FirstLaunchSwitchesBothOnAndAStoredChoiceIsKept) {
    const StartCase& c = GetParam();
    auto e = audioEngine();
    if (c.music) e->prefs().setInt("MusicEnabled", *c.music);
    if (c.sound) e->prefs().setInt("SoundEnabled", *c.sound);
    e->loadSceneNow("Menu");
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->prefs().getInt("MusicEnabled", -1), c.musicAfter);
    EXPECT_EQ(e->prefs().getInt("SoundEnabled", -1), c.soundAfter);
    auto* audio = e->findComponent<AudioManager>();
    EXPECT_EQ(audio->sounds[0].source->isPlaying(), c.menuMusic);
}

INSTANTIATE_TEST_SUITE_P(Prefs, AudioManagerStartUp,
                         ::testing::Values(StartCase{std::nullopt, std::nullopt, 1, 1, true},
                                           StartCase{0, std::nullopt, 0, 1, false},
                                           StartCase{std::nullopt, 0, 1, 0, true},
                                           StartCase{1, 1, 1, 1, true}));

TEST(AudioManager, GivesEveryEntryItsOwnSourceOnTheManagersObject) {
    Menu m;
    EXPECT_EQ(AudioManager::instance, m.audio);
    std::vector<engine::AudioSource*> seen;
    for (const Sound& s : m.audio->sounds) {
        ASSERT_TRUE(s.source) << s.name;
        EXPECT_EQ(&s.source->gameObject(), &m.audio->gameObject());
        EXPECT_EQ(s.source->clip, s.clip);
        EXPECT_EQ(s.source->loop, s.loop);
        EXPECT_EQ(s.source->group, "Music");
        EXPECT_EQ(std::count(seen.begin(), seen.end(), s.source.get()), 0);
        seen.push_back(s.source.get());
    }
}

TEST(AudioManager, SurvivesSceneLoadsWithItsMusicPlaying) {
    Menu m;
    // This scene has a manager of its own, so the load also checks that the first one stays
    // registered.
    m.e->loadSceneNow("Other");
    testsupport::runFrames(*m.e, 1);
    EXPECT_EQ(AudioManager::instance, m.audio);
    EXPECT_TRUE(m.source("GameMusic").isPlaying());
    ASSERT_EQ(m.e->keptRoots().size(), 1u);
    EXPECT_EQ(m.e->keptRoots()[0].get(), &m.audio->gameObject());
}

TEST(AudioManager, ObjectsAfterTheManagerInItsSceneAreCreatedAndStarted) {
    auto e = audioEngine();
    e->loadSceneNow("Other");
    testsupport::runFrames(*e, 1);
    engine::GameObject* after = e->findWithTag("OtherMarker");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->getComponent<engine::AudioSource>()->isPlaying());
    EXPECT_EQ(e->keptRoots().size(), 1u);
}

TEST(AudioManager, DuplicateFromALaterMenuLoadRemovesItselfWithoutStartingUp) {
    Menu m;
    // With the music paused beforehand, a duplicate that ran its start-up would set it playing
    // again and show up in the last check.
    m.audio->Pause("GameMusic");
    m.e->loadSceneNow("Menu");
    engine::GameObject* duplicate = m.e->sceneRoots().back().get();
    ASSERT_NE(duplicate->getComponent<AudioManager>(), nullptr);
    EXPECT_TRUE(duplicate->destroyRequested());
    EXPECT_TRUE(duplicate->getComponents<engine::AudioSource>().empty()) << "a duplicate makes no sources";
    // The Ref reads as empty once the object is gone, whereas the plain pointer must not be used
    // after the frames below.
    engine::Ref<engine::GameObject> gone = duplicate;
    testsupport::runFrames(*m.e, 2);
    EXPECT_FALSE(gone);
    EXPECT_EQ(AudioManager::instance, m.audio);
    EXPECT_EQ(m.e->findComponent<AudioManager>(), m.audio);
    EXPECT_FALSE(m.source("GameMusic").isPlaying()) << "the duplicate started the menu music";
}

TEST(AudioManager, DuplicateStillFoundDuringItsLastFrameHandsCallsToTheRegisteredManager) {
    Menu m;
    m.e->loadSceneNow("Menu");
    auto* duplicate = m.e->sceneRoots().back()->getComponent<AudioManager>();
    ASSERT_NE(duplicate, m.audio);
    duplicate->Play("GameMusic2");
    EXPECT_TRUE(m.source("GameMusic2").isPlaying());
}

TEST(AudioManager, RegistrationEndsWithTheManager) {
    {
        Menu m;
        EXPECT_NE(AudioManager::instance, nullptr);
    }
    // Leaving the block destroyed the engine and the manager with it; a pointer left in the static
    // member would reach into the next test.
    EXPECT_EQ(AudioManager::instance, nullptr);
    Menu again; // a new program run registers its own manager
    EXPECT_EQ(AudioManager::instance, again.audio);
    EXPECT_TRUE(again.source("GameMusic").isPlaying());
}

TEST(AudioManager, FirstEntryOfADuplicatedNameIsTheOnlyOnePlayed) {
    Menu m;
    m.audio->Play("Dup");
    EXPECT_TRUE(m.source("Dup", 0).isPlaying());
    EXPECT_FLOAT_EQ(m.source("Dup", 0).volume, 0.2f);
    EXPECT_FALSE(m.source("Dup", 1).isPlaying());
    m.audio->Pause("Dup");
    EXPECT_FALSE(m.source("Dup", 0).isPlaying());
}

TEST(AudioManager, UnknownNameWarnsAndTouchesNothing) {
    Menu m;
    // A marker volume: if the lookup ignored case, the first call below would overwrite it.
    m.source("GameMusic2").volume = 0.3f;
    engine::LogCapture log;
    m.audio->Play("gamemusic2");
    m.audio->PlayOnShot("Nope");
    m.audio->PlayWithFadeIn("Nope", 1.0f);
    m.audio->PlayWithPitch("Nope", 2.0f);
    m.audio->Pause("GameMusic ");
    m.audio->PauseWithFadeOut("Nope", 1.0f);
    ASSERT_EQ(log.warnings().size(), 6u);
    EXPECT_EQ(log.warnings()[0], "Sound: gamemusic2 not found!");
    EXPECT_EQ(log.warnings()[4], "Sound: GameMusic  not found!");
    EXPECT_EQ(m.e->scheduler().routineCount(*m.audio), 0);
    EXPECT_FALSE(m.source("GameMusic2").isPlaying());
    EXPECT_FLOAT_EQ(m.source("GameMusic2").volume, 0.3f);
    EXPECT_TRUE(m.source("GameMusic").isPlaying());
}

TEST(AudioManager, PlayDrawsTheVolumeThenThePitchFromHalfTheVarianceEitherSide) {
    Menu m;
    // Reseeding comes after start-up, whose own draws would otherwise shift the sequence.
    m.e->random().reseed(99);
    engine::Random expected(99);
    m.audio->Play("Plain");
    // A variance of 0.1 gives 0.05 either side, as a factor on the base: a draw of 0.02 turns 0.75
    // into 0.765. The volume is drawn first, so swapping these two lines would give both the wrong
    // number.
    float volume = 0.75f * (1.0f + expected.range(-0.05f, 0.05f));
    float pitch = 1.0f * (1.0f + expected.range(-0.05f, 0.05f));
    EXPECT_FLOAT_EQ(m.source("Plain").volume, volume);
    EXPECT_FLOAT_EQ(m.source("Plain").pitch, pitch);

    float lowV = 1, highV = 0, lowP = 2, highP = 0;
    for (int i = 0; i < 2000; ++i) {
        m.audio->Play("Plain");
        lowV = std::min(lowV, m.source("Plain").volume);
        highV = std::max(highV, m.source("Plain").volume);
        lowP = std::min(lowP, m.source("Plain").pitch);
        highP = std::max(highP, m.source("Plain").pitch);
    }
    // The limits are 0.75 * 0.95 = 0.7125 and 0.75 * 1.05 = 0.7875, with a little room for
    // rounding.
    EXPECT_GE(lowV, 0.7125f - 1e-6f);
    EXPECT_LE(highV, 0.7875f + 1e-6f);
    EXPECT_GE(lowP, 0.95f - 1e-6f);
    EXPECT_LE(highP, 1.05f + 1e-6f);
    // The draws must also come close to both ends; a variance applied at half this width would
    // stay between about 0.731 and 0.769 and fail here.
    EXPECT_LT(lowV, 0.715f);
    EXPECT_GT(highV, 0.785f);
    EXPECT_LT(lowP, 0.953f);
    EXPECT_GT(highP, 1.047f);
}

TEST(AudioManager, PlayWithPitchUsesThePitchAsGivenAndDrawsOnlyTheVolume) {
    Menu m;
    m.e->random().reseed(5);
    engine::Random expected(5);
    m.audio->PlayWithPitch("Plain", 2.0f);
    EXPECT_FLOAT_EQ(m.source("Plain").volume, 0.75f * (1.0f + expected.range(-0.05f, 0.05f)));
    EXPECT_EQ(m.source("Plain").pitch, 2.0f);
    EXPECT_TRUE(m.source("Plain").isPlaying());
    // Both generators have given one number so far, so their next ones agree only if the manager
    // took no second draw.
    EXPECT_EQ(m.e->random().value(), expected.value()) << "a pitch number was drawn";
}

TEST(AudioManager, PlayOnShotSetsVolumeAndPitch) {
    Menu m;
    m.e->random().reseed(8);
    engine::Random expected(8);
    m.audio->PlayOnShot("Plain");
    EXPECT_FLOAT_EQ(m.source("Plain").volume, 0.75f * (1.0f + expected.range(-0.05f, 0.05f)));
    EXPECT_FLOAT_EQ(m.source("Plain").pitch, 1.0f + expected.range(-0.05f, 0.05f));
}

TEST(AudioManager, PlayOnAPlayingSourceChangesItsVolumeWithoutRestartingIt) {
    auto e = audioEngine();
    e->addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent)); // moves clips on
    e->loadSceneNow("Menu");
    testsupport::runFrames(*e, 30);
    engine::AudioSource& music = *e->findComponent<AudioManager>()->sounds[0].source;
    float played = music.playbackTime();
    ASSERT_GT(played, 0.0f);
    float before = music.volume;
    e->findComponent<AudioManager>()->Play("GameMusic");
    EXPECT_TRUE(music.isPlaying());
    // No frame runs between the two readings, so the time must be unchanged; a restart would put
    // it back to zero.
    EXPECT_FLOAT_EQ(music.playbackTime(), played);
    EXPECT_NE(music.volume, before);
}

TEST(AudioManager, FadeInStartsSilentAndReachesTheVariedVolumeOverGameTime) {
    Menu m;
    engine::AudioSource& s = m.source("Steady");
    m.audio->PlayWithFadeIn("Steady", 1.0f);
    EXPECT_TRUE(s.isPlaying());
    // The first step runs at once with the last frame's time.
    EXPECT_NEAR(s.volume, 0.5f / 60.0f, 1e-5f);
    // With the step made by the call, this makes 30 of 60 steps, half of the way to 0.5.
    testsupport::runFrames(*m.e, 29);
    EXPECT_NEAR(s.volume, 0.25f, 1e-4f);
    // 70 steps in total, past the 60 the fade needs, so the volume must have landed on the target
    // exactly and the routine be gone.
    testsupport::runFrames(*m.e, 40);
    EXPECT_EQ(s.volume, 0.5f);
    EXPECT_EQ(m.e->scheduler().routineCount(*m.audio), 0);
}

TEST(AudioManager, FadeInOverNoTimeLeavesThePlayingSourceSilent) {
    Menu m;
    // The fade-in sets the volume to 0 first, and a fade with no time ends without touching it, so
    // 0 is what remains.
    for (float time : {0.0f, -1.0f}) {
        m.audio->PlayWithFadeIn("Steady", time);
        testsupport::runFrames(*m.e, 10);
        EXPECT_TRUE(m.source("Steady").isPlaying());
        EXPECT_EQ(m.source("Steady").volume, 0.0f);
    }
}

TEST(AudioManager, FadeOutEndsPausedAtVolumeZeroAfterTheDelay) {
    Menu m;
    m.audio->Play("Steady");
    engine::AudioSource& s = m.source("Steady");
    m.audio->PauseWithFadeOut("Steady", 1.0f);
    testsupport::runFrames(*m.e, 29);
    EXPECT_NEAR(s.volume, 0.25f, 1e-4f);
    EXPECT_TRUE(s.isPlaying());
    // 61 frames in all, enough for the one-second delay to run out as well as the fade.
    testsupport::runFrames(*m.e, 32);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.volume, 0.0f);
    // A later play sets a fresh volume; a fade-in rises from 0.
    m.audio->Play("Steady");
    EXPECT_FLOAT_EQ(s.volume, 0.5f);
}

TEST(AudioManager, FadesAndDelayedPauseStandStillWhileTimeScaleIsZero) {
    Menu m;
    m.audio->Play("Steady");
    engine::AudioSource& s = m.source("Steady");
    m.audio->PauseWithFadeOut("Steady", 1.0f);
    testsupport::runFrames(*m.e, 14);
    float held = s.volume;
    m.e->time().setTimeScale(0.0f);
    testsupport::runFrames(*m.e, 300);
    EXPECT_EQ(s.volume, held);
    EXPECT_TRUE(s.isPlaying());
    m.e->time().setTimeScale(1.0f);
    // 14 + 47 = 61 frames at normal speed, the same total as in the fade-out test above: the
    // frozen frames count for nothing.
    testsupport::runFrames(*m.e, 47);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.volume, 0.0f);
}

TEST(AudioManager, PlayDuringAFadeOutDoesNotCancelItsPause) {
    Menu m;
    m.audio->Play("Steady");
    m.audio->PauseWithFadeOut("Steady", 1.0f);
    testsupport::runFrames(*m.e, 30);
    // This comes halfway through the fade and does not take back the pause still waiting; 30 + 31
    // frames then carry it past the one-second mark.
    m.audio->Play("Steady");
    testsupport::runFrames(*m.e, 31);
    EXPECT_FALSE(m.source("Steady").isPlaying());
}

} // namespace

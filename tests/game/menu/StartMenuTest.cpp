/*
 * Checks what the main menu sets up on opening, what it does as time passes and what starting a
 * mode leads to. State is stored before the scene loads, because the menu restores purchases,
 * unlocks and choices from the preferences while it opens. The fixture then runs one frame, which
 * is also when objects the menu has removed are gone, so a null lookup by tag is meaningful right
 * after construction. Timed behaviour is measured in frames of a sixtieth of a second, and loading
 * the menu scene again stands for a new visit.
 */
#include "game/menu/StartMenu.h"
#include "engine/core/Log.h"
#include "game/menu/MenuTestSupport.h"

#include <gtest/gtest.h>

using menutest::Menu;

namespace {

// The label moves under the select button it marks, so these paths exist only while Tank and
// Orange are chosen. With another choice marked, at() throws instead of returning an object.
const char* kVehicleLabel = "/Canvas/Vehicles/Content/TankPanel/Select/VehicleSelected";
const char* kBallLabel = "/Canvas/Circles/Content/OrangePanel/Select/CircleSelected";

} // namespace

TEST(StartMenu, AFirstLaunchGrantsThreeHundredCoinsOnceAndMarksTankAndOrange) {
    Menu m;
    EXPECT_EQ(m.prefs().getInt("coin", 0), 300);
    EXPECT_EQ(m.prefs().getInt("startMoneyGiven", 0), 1);
    EXPECT_EQ(m.text("/Canvas/MainPanel/Coins"), "300");
    EXPECT_EQ(m.text("/Canvas/MainPanel/Best"), "Best : 0");
    EXPECT_EQ(m.text("/Canvas/MainPanel/Size"), "Size : 10");
    // A size step costs ten times the current size, so size 10 gives 100.
    EXPECT_EQ(m.text("/Canvas/CircleBuyButton/Price"), "100");
    EXPECT_EQ(menutest::markedBy(m.at(kVehicleLabel)), "Tank");
    EXPECT_EQ(menutest::markedBy(m.at(kBallLabel)), "Orange");
    for (const char* vehicle : {"Helicopter", "Jet", "Rocket", "Stealth", "Sword"}) {
        EXPECT_FALSE(m.button(*m.tagged(vehicle)).interactable) << vehicle << " is not bought";
        EXPECT_NE(m.tagged(std::string(vehicle) + "BuyButton"), nullptr) << vehicle;
    }
    EXPECT_TRUE(m.button(*m.tagged("Tank")).interactable);
    EXPECT_TRUE(m.button(*m.tagged("Orange")).interactable);
    EXPECT_FALSE(m.button(m.at("/Canvas/Modes/Endless")).interactable) << "until the start button is pressed";
    EXPECT_FALSE(m.button(m.at("/Canvas/Modes/Challenge")).interactable);

    // The grant is once per installation: the next visit finds the balance as play left it.
    m.prefs().setInt("coin", 42);
    // The preferences survive the reload with startMoneyGiven still at 1. A second grant would
    // turn the 42 into 342 or back into 300.
    m.e->loadScene(0);
    m.frames(2);
    EXPECT_EQ(m.prefs().getInt("coin", 0), 42);
    EXPECT_EQ(m.text("/Canvas/MainPanel/Coins"), "42");
}

TEST(StartMenu, RestoresWhatWasBoughtAndScrollsToTheChoiceHalfASecondAfterOpening) {
    // Vehicle and ball are restored by different rules: Jet needs its bought key, while Two is
    // open because level 20 reaches its threshold.
    Menu m([](engine::Prefs& p) {
        p.setInt("JetIsBought", 1);
        p.setString("selectedVehicle", "Jet");
        p.setInt("level", 20);
        p.setString("selectedCircle", "Two");
    });
    EXPECT_TRUE(m.button(*m.tagged("Jet")).interactable);
    EXPECT_EQ(m.tagged("JetBuyButton"), nullptr) << "gone at the end of the first frame";
    EXPECT_NE(m.tagged("HelicopterBuyButton"), nullptr);
    EXPECT_EQ(menutest::markedBy(m.at("/Canvas/Vehicles/Content/JetPanel/Select/VehicleSelected")), "Jet");
    EXPECT_EQ(menutest::markedBy(m.at("/Canvas/Circles/Content/TwoPanel/Select/CircleSelected")), "Two");

    // The fixture's own frame counts too, which makes 26. The checks stand just before and just
    // after the half second, so a scroll that starts too early fails as well as one that starts
    // too late.
    m.frames(25); // 26 frames: 0.43 s
    EXPECT_EQ(m.view("/Canvas/Vehicles").currentPanel(), 0);
    EXPECT_EQ(m.view("/Canvas/Circles").currentPanel(), 0);
    m.frames(6); // 0.52 s
    // Panels count from zero, so Jet and Two are each the third in their list.
    EXPECT_EQ(m.view("/Canvas/Vehicles").currentPanel(), 2);
    EXPECT_EQ(m.view("/Canvas/Circles").currentPanel(), 2);
    // The scroll needs time to arrive after the panel index has changed; half a second later it
    // must rest on exactly 2.
    m.frames(30);
    EXPECT_FLOAT_EQ(m.view("/Canvas/Vehicles").scrollPosition(), 2.0f);
    EXPECT_FLOAT_EQ(m.view("/Canvas/Circles").scrollPosition(), 2.0f);
}

TEST(StartMenu, BallsUnlockAtLevelsTenTwentyAndThirty) {
    struct Case {
        int level;
        bool hat, two, glasses;
    };
    // Each threshold is tried one level below and at the level itself, such as 19 and 20 for Two.
    // Level 40 shows that nothing locks again further up.
    const Case cases[] = {{9, false, false, false}, {10, true, false, false}, {19, true, false, false},
                          {20, true, true, false},  {29, true, true, false},  {30, true, true, true},
                          {40, true, true, true}};
    for (const Case& c : cases) {
        Menu m([&](engine::Prefs& p) { p.setInt("level", c.level); });
        for (auto [ball, open] :
             {std::pair{"Hat", c.hat}, std::pair{"Two", c.two}, std::pair{"Glasses", c.glasses}}) {
            EXPECT_EQ(m.button(*m.tagged(ball)).interactable, open) << ball << " at level " << c.level;
            // The lock label exists exactly while the ball is locked: at level 19 Hat's label is
            // gone and Two's is still there.
            EXPECT_EQ(m.tagged(std::string(ball) + "ReachLevelText") == nullptr, open)
                << ball << "'s lock label at level " << c.level;
        }
    }
}

TEST(StartMenu, AtTheLargestSizeTheSizeButtonIsGoneAndTheLabelSaysSo) {
    {
        // One step of 10 below the maximum of 400, where the button must still be offered, at 390
        // x 10 = 3900 coins.
        Menu below([](engine::Prefs& p) { p.setInt("circleSize", 390); });
        EXPECT_NE(below.tagged("CircleBuyButton"), nullptr);
        EXPECT_EQ(below.text("/Canvas/MainPanel/Size"), "Size : 390");
        EXPECT_EQ(below.text("/Canvas/CircleBuyButton/Price"), "3900");
    }
    Menu top([](engine::Prefs& p) { p.setInt("circleSize", 400); });
    EXPECT_EQ(top.tagged("CircleBuyButton"), nullptr);
    EXPECT_EQ(top.text("/Canvas/MainPanel/Size"), "Reached Max Size");
}

// The program stands still while an ad covers the screen, as it does here: no game frames, only the ad.
TEST(StartMenu, AsksForAnInterstitialThirtySecondsAfterOpeningAndEveryNinetyAfterThatFromEachVisit) {
    Menu m({}, true);
    // Game times at which an ad came up, collected over both visits.
    std::vector<float> shownAt;
    auto play = [&](float until) {
        while (m.e->time().time() < until) {
            // Game time stands still while an ad shows, because this branch runs no frame. The ad
            // has to be closed and the ad service updated here, or the loop would never reach its
            // end time.
            if (m.ads->showing()) {
                EXPECT_TRUE(m.sound("GameMusic").isPaused()) << "the menu music rests while the ad plays";
                m.ads->close();
                m.ads->updateShowing(1.0f / 60.0f);
                continue;
            }
            m.frames(1);
            if (m.ads->showing()) shownAt.push_back(m.e->time().time());
        }
    };
    // Long enough for the ads at 30 and 120 seconds but not for the next one, due at 210.
    play(125.0f);
    ASSERT_EQ(shownAt.size(), 2u);
    EXPECT_NEAR(shownAt[0], 30.0f, 0.02f);
    EXPECT_NEAR(shownAt[1], 120.0f, 0.02f);
    EXPECT_TRUE(m.sound("GameMusic").isPlaying()) << "and plays again after it";

    m.e->loadScene(0);
    // The engine's clock runs on across the reload, so the new visit is measured from here. The
    // window ends near 160 s, well before 210, so a third ad can only come from a count that
    // started afresh.
    float back = m.e->time().time();
    play(back + 35.0f);
    ASSERT_EQ(shownAt.size(), 3u);
    EXPECT_NEAR(shownAt[2] - back, 30.0f, 0.05f) << "a new visit counts from its start";
}

TEST(StartMenu, StartingAModeClicksSwitchesTheMusicStoresTheModeAndTheCoverLoadsTheLevel) {
    // Music and sound are switched independently, so all four combinations are tried, each on a
    // fresh menu.
    for (int music : {1, 0})
        for (int sound : {1, 0}) {
            SCOPED_TRACE("music " + std::to_string(music) + ", sound " + std::to_string(sound));
            Menu m([&](engine::Prefs& p) {
                p.setInt("MusicEnabled", music);
                p.setInt("SoundEnabled", sound);
                // Starts as a challenge, so the 0 expected after pressing Endless has to be
                // written by that press.
                p.setInt("isChallange", 1);
            });
            m.click("/Canvas/Modes/Start");
            EXPECT_FALSE(m.at("/Canvas/Modes/Start").activeSelf());
            EXPECT_TRUE(m.button(m.at("/Canvas/Modes/Endless")).interactable);
            EXPECT_TRUE(m.button(m.at("/Canvas/Modes/Challenge")).interactable);
            m.clicked();
            m.click("/Canvas/Modes/Endless");
            EXPECT_EQ(m.clicked(), sound == 1);
            EXPECT_EQ(m.prefs().getInt("isChallange", -1), 0);
            EXPECT_TRUE(m.at("/Canvas/Closing").activeSelf());
            EXPECT_EQ(m.sound("GameMusic2").isPlaying(), music == 1) << "the level's music comes in";
            m.frames(61);
            // With music on, the menu's track must end up paused; with music off it must not be in
            // the paused state at all.
            EXPECT_EQ(m.sound("GameMusic").isPaused(), music == 1) << "and the menu's has faded out";
            EXPECT_EQ(m.e->sceneName(), "Level Main") << "the cover ends by loading the arena";
        }
}

TEST(StartMenu, TheChallengeButtonPlaysTheStoredLevelAndAStoredLevelWithNoSceneStaysInTheMenu) {
    {
        Menu m([](engine::Prefs& p) { p.setInt("level", 7); });
        m.click("/Canvas/Modes/Start");
        m.click("/Canvas/Modes/Challenge");
        EXPECT_EQ(m.prefs().getInt("isChallange", 0), 1);
        EXPECT_TRUE(m.sound("GameMusic2").isPlaying());
        // Enough frames for the cover to end and load the level; level 7 gives build index 8.
        m.frames(40);
        EXPECT_EQ(m.e->sceneBuildIndex(), 8) << "challenge level N is build index N + 1";
    }

    // A level the ladder never reaches (a damaged store): a warning, and the menu as it was.
    Menu lost([](engine::Prefs& p) { p.setInt("level", 99); });
    lost.click("/Canvas/Modes/Start");
    // Capturing starts after the start button, so the single warning counted below comes from the
    // challenge button or the frames after it.
    engine::LogCapture log;
    lost.click("/Canvas/Modes/Challenge");
    // Longer than the 40 frames in which a valid level loads, so a late scene change would be
    // noticed.
    lost.frames(60);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("challenge level 99 has no scene (build index 100"));
    EXPECT_EQ(lost.e->sceneName(), "Main Menu");
    EXPECT_FALSE(lost.at("/Canvas/Closing").activeSelf());
    // The key is absent, not just 0: the refusal leaves the stored mode untouched.
    EXPECT_FALSE(lost.prefs().has("isChallange"));
    EXPECT_TRUE(lost.sound("GameMusic").isPlaying());
    EXPECT_FALSE(lost.sound("GameMusic2").isPlaying());
}

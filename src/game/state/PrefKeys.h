#pragma once

#include "game/state/PrefKey.h"

#include <string>
#include <string_view>

namespace game {

/// Every key the game keeps in the preferences store, with its type and, where every reader agrees,
/// the default a missing key reads as. Nothing else in the game names a key. Flags hold 0 or 1; each
/// reader keeps its own test (== 1, == 0, != 1), which differ only on a value the game never writes.
class PrefKeys {
public:
    using Int = PrefKey<int>;
    using Text = PrefKey<std::string_view>;
    /// A number whose readers each pass their own default.
    using IntEach = PrefKey<int, PrefDefault::AtEachRead>;

    /// The coin balance. Read with 0, except by the level-won bonus, which reads with 100.
    static constexpr IntEach coin{"coin"};
    /// 1 once the 300 starting coins have been granted (once per installation).
    static constexpr Int startMoneyGiven{"startMoneyGiven", 0};
    /// 1 once the present challenge level's bonus is paid; 0 while it is still due.
    static constexpr Int levelCoinGiven{"levelCoinGiven", 0};
    /// The furthest challenge level reached, 1 to 40.
    static constexpr Int level{"level", 1};
    /// 1: the run started or played is a challenge level; 0: the endless arena.
    static constexpr Int isChallange{"isChallange", 0};
    /// The best endless score ever reached.
    static constexpr Int highestScore{"highestScore", 0};
    /// The recording of the run that set "highestScore", written whenever that is raised ("" when none).
    static constexpr Text bestRun{"highestScoreReplay", ""};
    /// The bought ball size, 10 to 400 in steps of 10 (SavedValues reads it held to that).
    static constexpr Int circleSize{"circleSize", 10};
    /// The chosen vehicle, one of Catalogue::vehicles.
    static constexpr Text selectedVehicle{"selectedVehicle", "Tank"};
    /// The chosen ball, one of Catalogue::balls.
    static constexpr Text selectedCircle{"selectedCircle", "Orange"};
    /// The colour theme, "Light" or "Dark" (Settings tests it).
    static constexpr Text selectedMode{"selectedMode", "Light"};
    /// 1: music on; 0: off.
    static constexpr Int musicEnabled{"MusicEnabled", 1};
    /// 1: sound effects on; 0: off. Read with 1, except by the crash, time-up and level-won sounds,
    /// which read with 0.
    static constexpr IntEach soundEnabled{"SoundEnabled"};
    /// The driving control, "joystick" or "arrows" (Settings tests it).
    static constexpr Text selectedController{"SelectedController", "joystick"};
    /// Never written; its one reader does the same whatever it holds.
    static constexpr Text selectedJoystick{"selectedJoystick", "Left"};
    /// 1 while an enlarge power-up exists in the endless arena.
    static constexpr Int enlargePowerupExists{"EnlargePowerupExists", 0};
    /// 1 while a snow power-up exists in the endless arena.
    static constexpr Int snowPowerupExists{"SnowPowerupExists", 0};

    /// What is appended to a vehicle's name for the key of its purchase ("JetIsBought").
    static constexpr std::string_view kBoughtSuffix = "IsBought";
    /// The key of `vehicle`'s purchase: its name followed by "IsBought".
    static std::string boughtKey(std::string_view vehicle);
    /// Whether `vehicle` has been bought: its purchase key reads 1 (a missing key reads 0).
    static bool bought(const engine::Prefs& prefs, std::string_view vehicle);
    /// Stores 1 under `vehicle`'s purchase key.
    static void markBought(engine::Prefs& prefs, std::string_view vehicle);
};

} // namespace game

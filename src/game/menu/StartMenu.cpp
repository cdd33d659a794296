/*
 * Brings the menu into line with the stored preferences once at start, then waits for button
 * presses and scheduled calls. Scene objects are reached by tags built from catalogue names: the
 * bare name for the select button, and the name plus "BuyButton", "ReachLevelText" or "Panel" for
 * what belongs to it, so a renamed tag silently drops out of the set-up. Both ways of starting a
 * game meet in StartMode, which stores the mode before it shows the cover that leads to the level.
 */
#include "game/menu/StartMenu.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "game/ads/AdManager.h"
#include "game/audio/ClickSound.h"
#include "game/audio/MusicSwitch.h"
#include "game/menu/OptionLook.h"
#include "game/menu/SelectionLabel.h"
#include "game/modes/EnemyController.h"
#include "game/state/Catalogue.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"
#include "game/state/Settings.h"

#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(StartMenu)

void StartMenu::describe(engine::TypeBuilder<StartMenu>& t) {
    // The scheduler calls in OnStart name their operations with these same strings, so a changed
    // spelling has to change in both places.
    t.field<&StartMenu::settingsMenu>("settingsMenu")
        .field<&StartMenu::vehicleSelectedText>("vehicleSelectedText")
        .field<&StartMenu::circleSelectedText>("circleSelectedText")
        .field<&StartMenu::mainMenuClosingAnim>("mainMenuClosingAnim")
        .field<&StartMenu::vehiclesScroll>("vehiclesScroll")
        .field<&StartMenu::circlesScroll>("circlesScroll")
        .field<&StartMenu::adManager>("adManager")
        .op<&StartMenu::StartGame>("StartGame")
        .op<&StartMenu::StartChallange>("StartChallange")
        .op<&StartMenu::OpenSettings>("OpenSettings")
        .op<&StartMenu::PlayIntersitialAd>("PlayIntersitialAd")
        .op<&StartMenu::OpenSelectedVehicleInScroll>("OpenSelectedVehicleInScroll")
        .op<&StartMenu::OpenSelectedCircleInScroll>("OpenSelectedCircleInScroll");
}

namespace {

/// The balls that challenge progress unlocks, and the level that does it.
struct BallUnlock {
    const char* ball;
    int level;
};
constexpr BallUnlock kBallUnlocks[] = {{"Hat", 10}, {"Two", 20}, {"Glasses", 30}};

// Accepts null so that a tag lookup can be passed in directly; an object without a Button is left
// as it is.
void makeInteractable(engine::GameObject* object) {
    if (!object) return;
    if (auto* button = object->getComponent<engine::Button>()) button->interactable = true;
}

// The first panel with the tag wins. A missing view, an empty one or one without a match gives -1,
// which callers take as "do not scroll".
int panelTagged(const engine::ScrollView* view, const std::string& tag) {
    if (!view) return -1;
    for (int i = 0; i < view->panelCount(); ++i)
        if (engine::GameObject* panel = view->panel(i); panel && panel->tag() == tag) return i;
    return -1;
}

} // namespace

void StartMenu::OnStart() {
    engine::Engine& e = engine();
    engine::Prefs& prefs = e.prefs();
    e.scheduler().invokeRepeating(*this, "PlayIntersitialAd", 30.0f, 90.0f);

    for (std::string_view vehicle : Catalogue::vehicles) {
        // Tank needs no bought flag (StoreMenu::SelectVehicle lets it through without one), so
        // there is no purchase to restore.
        if (vehicle == "Tank") continue;
        std::string name(vehicle);
        if (!PrefKeys::bought(prefs, name)) continue;
        makeInteractable(e.findWithTag(name));
        // BuyVehicle removes the button at the moment of purchase; this does the same for
        // purchases made on earlier visits.
        if (engine::GameObject* buy = e.findWithTag(name + "BuyButton")) e.destroy(buy);
    }
    if (SavedValues::ballSize(prefs) >= SavedValues::kLargestBallSize)
        if (engine::GameObject* buy = e.findWithTag("CircleBuyButton")) e.destroy(buy);
    for (const BallUnlock& unlock : kBallUnlocks) {
        // Unlocks add up: at stored level 20, Hat and Two become selectable and lose their lock
        // text, while Glasses stays locked until 30.
        if (PrefKeys::level.get(prefs) < unlock.level) continue;
        makeInteractable(e.findWithTag(unlock.ball));
        if (engine::GameObject* lock = e.findWithTag(std::string(unlock.ball) + "ReachLevelText"))
            e.destroy(lock);
    }

    // A stored name is also a tag: only the catalogue's own names may move a label. A name that is none
    // of them plays the free vehicle or ball (the level spawns it), and the view stays on its panel, the
    // first: the label marks it there, not half over a select button where the scene left it.
    std::string vehicle = PrefKeys::selectedVehicle.get(prefs);
    // Only the local copy is replaced. The preference keeps the unknown name, and the delayed
    // scroll builds its panel tag from that.
    if (!Catalogue::isVehicle(vehicle)) vehicle = Catalogue::vehicles[0];
    if (engine::GameObject* chosen = e.findWithTag(vehicle))
        if (vehicleSelectedText) SelectionLabel::placeOn(vehicleSelectedText->gameObject(), *chosen);
    std::string ball = PrefKeys::selectedCircle.get(prefs);
    if (!Catalogue::isBall(ball)) ball = Catalogue::balls[0];
    if (engine::GameObject* chosen = e.findWithTag(ball))
        if (circleSelectedText) SelectionLabel::placeOn(circleSelectedText->gameObject(), *chosen);

    // Both scrolls read the preferences when they run, so a choice made during this half second is
    // the one scrolled to.
    e.scheduler().invoke(*this, "OpenSelectedVehicleInScroll", 0.5f);
    e.scheduler().invoke(*this, "OpenSelectedCircleInScroll", 0.5f);
}

// The tag comes from the stored name as it stands: "Tank" looks for "TankPanel".
int StartMenu::FindSelectedVehicleIndex() const {
    return panelTagged(vehiclesScroll.get(), PrefKeys::selectedVehicle.get(engine().prefs()) + "Panel");
}

int StartMenu::FindSelectedCircleIndex() const {
    return panelTagged(circlesScroll.get(), PrefKeys::selectedCircle.get(engine().prefs()) + "Panel");
}

void StartMenu::OpenSelectedVehicleInScroll() {
    int index = FindSelectedVehicleIndex();
    // An index of -1 must not reach GoToPanel; the view then stays where it is.
    if (index >= 0 && vehiclesScroll) vehiclesScroll->GoToPanel(index);
}

void StartMenu::OpenSelectedCircleInScroll() {
    int index = FindSelectedCircleIndex();
    if (index >= 0 && circlesScroll) circlesScroll->GoToPanel(index);
}

// Without an ad object or its AdManager the request is simply dropped.
void StartMenu::PlayIntersitialAd() {
    if (!adManager) return;
    if (auto* ads = adManager->getComponent<AdManager>()) ads->PlayIntersitialAd();
}

// `challenge` is stored as given: 0 from StartGame, 1 from StartChallange. It has to be written
// before the cover goes on, because the cover's animation ends by loading the level.
void StartMenu::StartMode(int challenge) {
    MusicSwitch::fade(engine(), "GameMusic", 1.0f, "GameMusic2", 2.0f);
    PrefKeys::isChallange.set(engine().prefs(), challenge);
    if (mainMenuClosingAnim) mainMenuClosingAnim->setActive(true);
}

void StartMenu::StartGame() {
    ClickSound::play(engine());
    StartMode(0);
}

void StartMenu::StartChallange() {
    ClickSound::play(engine());
    int level = PrefKeys::level.get(engine().prefs());
    // Level 5 gives build index 6, which passes only if the build list has at least 7 entries. A
    // stored level of 0 gives index 1, below the first ladder scene, and is refused too.
    int index = EnemyController::sceneIndexOfLevel(level);
    if (!EnemyController::hasLevelScene(engine(), index)) {
        // Nothing to play yet: no music change, no cover, the menu stays as it is.
        engine::logWarning("challenge level " + std::to_string(level) + " has no scene (build index " +
                           std::to_string(index) + " is not in scenes/build.json); staying in the menu");
        return;
    }
    StartMode(1);
}

// The buttons are repainted from the preferences on each opening, so the panel doesn't rely on how
// it was left.
void StartMenu::OpenSettings() {
    ClickSound::play(engine());
    if (settingsMenu) settingsMenu->setActive(true);
    engine::Engine& e = engine();
    engine::Prefs& prefs = e.prefs();
    // One flag drives both theme buttons, so exactly one of the pair is painted as chosen; the two
    // controller buttons below follow the same rule.
    bool dark = Settings::darkTheme(prefs);
    OptionLook::paint(e.findWithTag("LightModeButton"), !dark);
    OptionLook::paint(e.findWithTag("DarkModeButton"), dark);
    OptionLook::paint(e.findWithTag("MusicButton"), PrefKeys::musicEnabled.get(prefs) == 1);
    OptionLook::paint(e.findWithTag("SoundButton"), PrefKeys::soundEnabled.get(prefs, 1) == 1);
    if (Settings::arrowsChosen(prefs)) {
        OptionLook::paint(e.findWithTag("ArrowControllerButton"), true);
        OptionLook::paint(e.findWithTag("JoystickControllerButton"), false);
    } else {
        OptionLook::paint(e.findWithTag("JoystickControllerButton"), true);
        OptionLook::paint(e.findWithTag("ArrowControllerButton"), false);
    }
}

} // namespace game

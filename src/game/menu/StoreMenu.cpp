#include "game/menu/StoreMenu.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/ClickSound.h"
#include "game/menu/SelectionLabel.h"
#include "game/state/SavedValues.h"

namespace game {

ENGINE_REGISTER_COMPONENT(StoreMenu)

void StoreMenu::describe(engine::TypeBuilder<StoreMenu>& t) {
    t.field<&StoreMenu::vehicleSelectedText>("vehicleSelectedText")
        .field<&StoreMenu::circleSelectedText>("circleSelectedText")
        .field<&StoreMenu::price>("price")
        .runtime()
        .op<&StoreMenu::GetPrice>("GetPrice")
        .op<&StoreMenu::BuyVehicle>("BuyVehicle")
        .op<&StoreMenu::BuySize>("BuySize")
        .op<&StoreMenu::SelectVehicle>("SelectVehicle")
        .op<&StoreMenu::SelectCircle>("SelectCircle");
}

void StoreMenu::OnCreate() {
    engine::Prefs& prefs = engine().prefs();
    if (prefs.getInt("startMoneyGiven", 0) == 1) return;
    // Set, not added: this happens once per installation.
    prefs.setInt("coin", 300);
    prefs.setInt("startMoneyGiven", 1);
}

void StoreMenu::GetPrice(int p) {
    price = p;
}

void StoreMenu::BuyVehicle(const std::string& tag) {
    ClickSound::play(engine());
    engine::Prefs& prefs = engine().prefs();
    // Owned already: a second press on the way (a key and a finger together) must not charge again.
    if (prefs.getInt(tag + "IsBought", 0) == 1) return;
    // A vehicle needs more coins than its price; a balance equal to it is not enough.
    if (price >= prefs.getInt("coin", 0)) return;
    // One commit: a kill or a power cut between the two would give the vehicle away or take the coins
    // for nothing.
    prefs.batch([&] {
        prefs.setInt(tag + "IsBought", 1);
        SavedValues::addCoins(prefs, -static_cast<long long>(price));
    });
    if (engine::GameObject* select = engine().findWithTag(tag))
        if (auto* button = select->getComponent<engine::Button>()) button->interactable = true;
    if (engine::GameObject* buy = engine().findWithTag(tag + "BuyButton")) engine().destroy(buy);
}

void StoreMenu::BuySize(const std::string&) {
    ClickSound::play(engine());
    engine::Prefs& prefs = engine().prefs();
    const int size = SavedValues::ballSize(prefs);
    const int step = size * 10;
    // The largest size is already bought: there is no step left to charge for.
    if (size < SavedValues::kLargestBallSize && prefs.getInt("coin", 0) >= step)
        prefs.batch([&] {
            SavedValues::addCoins(prefs, -step);
            prefs.setInt("circleSize", size + 10);
        });
    engine::GameObject* buy = engine().findWithTag("CircleBuyButton");
    if (buy && SavedValues::ballSize(prefs) >= SavedValues::kLargestBallSize) engine().destroy(buy);
    // Still found when just destroyed: that takes effect at the end of the frame.
    if (buy)
        if (auto* label = buy->getComponentInChildren<engine::Text>())
            label->text = std::to_string(SavedValues::ballSize(prefs) * 10);
}

void StoreMenu::SelectVehicle(const std::string& tag) {
    ClickSound::play(engine());
    if (engine().prefs().getInt(tag + "IsBought", 0) != 1 && tag != "Tank") return;
    engine().prefs().setString("selectedVehicle", tag);
    engine::GameObject* item = engine().findWithTag(tag);
    if (item && vehicleSelectedText) SelectionLabel::placeOn(*vehicleSelectedText, *item);
}

void StoreMenu::SelectCircle(const std::string& tag) {
    ClickSound::play(engine());
    engine().prefs().setString("selectedCircle", tag);
    engine::GameObject* item = engine().findWithTag(tag);
    if (item && circleSelectedText) SelectionLabel::placeOn(*circleSelectedText, *item);
}

} // namespace game

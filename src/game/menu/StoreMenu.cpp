#include "game/menu/StoreMenu.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/ClickSound.h"
#include "game/menu/SelectionLabel.h"
#include "game/state/PrefKeys.h"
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
    if (PrefKeys::startMoneyGiven.get(prefs) == 1) return;
    // Set, not added: this happens once per installation.
    PrefKeys::coin.set(prefs, 300);
    PrefKeys::startMoneyGiven.set(prefs, 1);
}

void StoreMenu::GetPrice(int p) {
    price = p;
}

void StoreMenu::BuyVehicle(const std::string& tag) {
    ClickSound::play(engine());
    engine::Prefs& prefs = engine().prefs();
    // Owned already: a second press on the way (a key and a finger together) must not charge again.
    if (PrefKeys::bought(prefs, tag)) return;
    // A vehicle needs more coins than its price; a balance equal to it is not enough.
    if (price >= PrefKeys::coin.get(prefs, 0)) return;
    // One commit: a kill or a power cut between the two would give the vehicle away or take the coins
    // for nothing.
    prefs.batch([&] {
        PrefKeys::markBought(prefs, tag);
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
    const int step = SavedValues::nextBallSizePrice(prefs);
    // The largest size is already bought: there is no step left to charge for.
    if (size < SavedValues::kLargestBallSize && PrefKeys::coin.get(prefs, 0) >= step)
        prefs.batch([&] {
            SavedValues::addCoins(prefs, -step);
            PrefKeys::circleSize.set(prefs, size + SavedValues::kBallSizeStep);
        });
    engine::GameObject* buy = engine().findWithTag("CircleBuyButton");
    if (buy && SavedValues::ballSize(prefs) >= SavedValues::kLargestBallSize) engine().destroy(buy);
    // Still found when just destroyed: that takes effect at the end of the frame.
    if (buy)
        if (auto* label = buy->getComponentInChildren<engine::Text>())
            label->text = std::to_string(SavedValues::nextBallSizePrice(prefs));
}

void StoreMenu::SelectVehicle(const std::string& tag) {
    ClickSound::play(engine());
    if (!PrefKeys::bought(engine().prefs(), tag) && tag != "Tank") return;
    PrefKeys::selectedVehicle.set(engine().prefs(), tag);
    engine::GameObject* item = engine().findWithTag(tag);
    if (item && vehicleSelectedText) SelectionLabel::placeOn(*vehicleSelectedText, *item);
}

void StoreMenu::SelectCircle(const std::string& tag) {
    ClickSound::play(engine());
    PrefKeys::selectedCircle.set(engine().prefs(), tag);
    engine::GameObject* item = engine().findWithTag(tag);
    if (item && circleSelectedText) SelectionLabel::placeOn(*circleSelectedText, *item);
}

} // namespace game

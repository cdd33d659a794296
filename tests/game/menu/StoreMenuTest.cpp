/*
 * Buys and selects vehicles, ball sizes and balls in the headless main menu and checks the coins,
 * the stored ownership and choice, and the labels. Most purchases go through the scene's own
 * buttons, so their click lists are tested too; a few calls go straight to the store to get past a
 * button that would refuse or is gone. Coins are written to the preferences just before a
 * purchase, which makes the remaining balance exact. Removed buttons vanish at the end of a frame,
 * so a frame is run before their absence is checked.
 */
#include "game/menu/StoreMenu.h"
#include "game/menu/MenuTestSupport.h"

#include <gtest/gtest.h>

using menutest::Menu;

namespace {

/// The price the scene's buy button hands over: the int of its first click entry (GetPrice).
int priceOf(Menu& m, const std::string& vehicle) {
    const auto& list = m.button(*m.tagged(vehicle + "BuyButton")).onClick;
    // The order counts: the price has to be handed over before the purchase that uses it. A
    // missing entry makes at() throw instead of reading past the list.
    EXPECT_EQ(list.at(0).operation, "GetPrice");
    EXPECT_EQ(list.at(1).operation, "BuyVehicle");
    return list.at(0).intArg;
}

} // namespace

TEST(StoreMenu, AVehicleNeedsMoreCoinsThanItsPriceAndBuyingItDoesNotSelectIt) {
    Menu m;
    const int price = priceOf(m, "Helicopter");
    ASSERT_GT(price, 300);
    EXPECT_EQ(m.text("/Canvas/Vehicles/Content/HelicopterPanel/Buy/Price"), std::to_string(price))
        << "the label shows the price the button hands over";
    // Exactly the price, the highest balance that is still refused.
    m.prefs().setInt("coin", price);
    m.clicked();
    m.clickTagged("HelicopterBuyButton");
    EXPECT_TRUE(m.clicked()) << "the click sound, whatever happens next";
    EXPECT_EQ(m.prefs().getInt("coin", 0), price) << "a balance equal to the price is refused";
    EXPECT_FALSE(m.prefs().has("HelicopterIsBought"));
    EXPECT_FALSE(m.button(*m.tagged("Helicopter")).interactable);

    // A vehicle not bought cannot be chosen even when asked directly.
    m.e->findComponent<game::StoreMenu>()->SelectVehicle("Helicopter");
    EXPECT_TRUE(m.clicked());
    // The fallback is the Tank too, so this holds whether the Tank or nothing is stored, and fails
    // once the Helicopter is.
    EXPECT_EQ(m.prefs().getString("selectedVehicle", "Tank"), "Tank");

    // The player's next press comes in a later frame: a button clicks at most once a frame.
    m.frames(1);
    // One coin above the price is the least that buys, and it leaves 1.
    m.prefs().setInt("coin", price + 1);
    m.clickTagged("HelicopterBuyButton");
    EXPECT_EQ(m.prefs().getInt("coin", 0), 1);
    EXPECT_EQ(m.prefs().getInt("HelicopterIsBought", 0), 1);
    EXPECT_TRUE(m.button(*m.tagged("Helicopter")).interactable) << "its select button works at once";
    EXPECT_NE(m.tagged("HelicopterBuyButton"), nullptr) << "the buy button goes at the end of the frame";
    EXPECT_EQ(m.prefs().getString("selectedVehicle", "Tank"), "Tank") << "bought, not chosen";
    m.frames(1);
    EXPECT_EQ(m.tagged("HelicopterBuyButton"), nullptr);
    EXPECT_EQ(m.text("/Canvas/MainPanel/Coins"), "1");

    m.clickTagged("Helicopter");
    EXPECT_EQ(m.prefs().getString("selectedVehicle", ""), "Helicopter");
    auto& label = m.at("/Canvas/Vehicles/Content/HelicopterPanel/Select/VehicleSelected");
    EXPECT_EQ(menutest::markedBy(label), "Helicopter");
    // The point is given in the button's own space and turned into the label's world space, so the
    // canvas scale is already in the result.
    engine::Vec3 mark = label.position(), item = m.tagged("Helicopter")->transformPoint({0, 60, 0});
    EXPECT_NEAR(mark.x, item.x, 1e-3f);
    EXPECT_NEAR(mark.y, item.y, 1e-3f) << "60 reference pixels up from the select button's pivot";
    m.clickTagged("Tank");
    EXPECT_EQ(m.prefs().getString("selectedVehicle", ""), "Tank") << "the Tank is always there to choose";
}

TEST(StoreMenu, EachSizeStepCostsTenTimesTheSizeAndTheLastOneRemovesTheButton) {
    Menu m([](engine::Prefs& p) {
        // With the start money marked as given, the 99 coins have to stand unchanged at the first
        // press, one short of the 10 * 10 = 100 the first step costs.
        p.setInt("startMoneyGiven", 1);
        p.setInt("coin", 99);
    });
    m.clickTagged("CircleBuyButton");
    EXPECT_EQ(m.prefs().getInt("circleSize", 10), 10) << "99 does not buy a step of 100";
    EXPECT_EQ(m.text("/Canvas/CircleBuyButton/Price"), "100");
    m.frames(1);
    m.prefs().setInt("coin", 100);
    m.clickTagged("CircleBuyButton");
    EXPECT_EQ(m.prefs().getInt("coin", -1), 0) << "an equal balance buys a size step";
    EXPECT_EQ(m.prefs().getInt("circleSize", 10), 20);
    EXPECT_EQ(m.text("/Canvas/CircleBuyButton/Price"), "200");

    // All the way: 38 more steps, 200 + 300 + ... + 3900 coins, 78,000 from size 10.
    m.frames(1);
    // The first step of 100 is already paid, so 77,900 coins must run out exactly on the step from
    // 390 to 400.
    m.prefs().setInt("coin", 78000 - 100);
    int purchases = 1;
    // The look-up returns null once the button is gone. The frame inside the loop lets the removal
    // happen and allows the next press.
    while (m.tagged("CircleBuyButton")) {
        m.clickTagged("CircleBuyButton");
        m.frames(1);
        // Ends the test if the button is not removed; 39 steps of 10 from size 10 to 400 stay well
        // below this bound.
        ASSERT_LT(++purchases, 45);
    }
    EXPECT_EQ(purchases, 39);
    EXPECT_EQ(m.prefs().getInt("circleSize", 0), 400);
    EXPECT_EQ(m.prefs().getInt("coin", -1), 0);
    EXPECT_EQ(m.text("/Canvas/MainPanel/Size"), "Reached Max Size");
}

TEST(StoreMenu, ABallIsChosenWithItsSelectButtonOnceUnlocked) {
    // Level 10 separates the two balls: Hat is unlocked by then and Two is not.
    Menu m([](engine::Prefs& p) { p.setInt("level", 10); });
    m.clickTagged("Two");
    EXPECT_EQ(m.prefs().getString("selectedCircle", "Orange"), "Orange") << "Two is still locked";
    m.clickTagged("Hat");
    EXPECT_EQ(m.prefs().getString("selectedCircle", ""), "Hat");
    EXPECT_EQ(menutest::markedBy(m.at("/Canvas/Circles/Content/HatPanel/Select/CircleSelected")), "Hat");
}

// What is owned is not charged for again, whatever asks for it: a vehicle bought already, or a size
// step past the largest (a stored size beyond it reads as the largest, the end of the store).
TEST(StoreMenu, WhatIsOwnedAlreadyIsNotChargedAgain) {
    Menu m([](engine::Prefs& p) {
        p.setInt("startMoneyGiven", 1);
        p.setInt("coin", 10000);
    });
    const int price = priceOf(m, "Helicopter");
    auto* store = m.e->findComponent<game::StoreMenu>();
    // The same two calls in the same order as the buy button's click list, made directly because
    // the button is gone after the first purchase.
    store->GetPrice(price);
    store->BuyVehicle("Helicopter");
    EXPECT_EQ(m.prefs().getInt("coin", 0), 10000 - price);
    m.frames(1);
    store->GetPrice(price);
    store->BuyVehicle("Helicopter");
    EXPECT_EQ(m.prefs().getInt("coin", 0), 10000 - price) << "owned already";

    // The largest size, one step past it, and a value whose tenfold price of 20,000,000,000 would
    // not fit an int. The stored number must stay as it is in each case, not be pulled back to
    // 400.
    for (int stored : {400, 410, 2000000000}) {
        SCOPED_TRACE(stored);
        m.prefs().setInt("circleSize", stored);
        store->BuySize("");
        EXPECT_EQ(m.prefs().getInt("coin", 0), 10000 - price);
        EXPECT_EQ(m.prefs().getInt("circleSize", 0), stored);
    }
}

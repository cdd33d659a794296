#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

// Enemies are made where the player can see them: on the first frame of every challenge level and of
// the endless arena (its first wave), over a few seeds, no enemy lies under a label of the HUD as the
// label is drawn.
TEST(SpawnInSight, NoEnemyIsMadeUnderALabelOfTheHud) {
    std::vector<std::string> scenes{"Level Main"};
    for (int level = 1; level <= 40; ++level)
        scenes.push_back((level < 10 ? "Level 0" : "Level ") + std::to_string(level));
    int seen = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        for (const std::string& scene : scenes) {
            auto e =
                testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, seed);
            auto* display = e->addSystem(engine::Display::create(true, 540, 960));
            e->input().setScreenSize(540, 960);
            e->prefs().setInt("isChallange", scene == "Level Main" ? 0 : 1);
            e->loadSceneNow(scene);
            testsupport::runFrames(*e, 1);
            display->draw(*e);
            const engine::Camera* camera = engine::Camera::main(*e);
            ASSERT_NE(camera, nullptr);
            for (const engine::DrawnText& t : display->drawnTexts()) {
                if (t.object->path().rfind("/Canvas/Hud/", 0) != 0) continue;
                e->forEachObject([&](engine::GameObject& go) {
                    if (go.tag() != "Obstacle" || !go.activeInHierarchy()) return;
                    engine::Vec2 p = camera->worldToScreen(go.position());
                    ++seen;
                    if (p.x < t.x0 || p.x > t.x1 || p.y < t.y0 || p.y > t.y1) return;
                    std::ostringstream s;
                    s << scene << ", seed " << seed << ": an enemy at (" << go.position().x << ", "
                      << go.position().y << ") is drawn under " << t.object->path();
                    ADD_FAILURE() << s.str();
                });
            }
        }
    EXPECT_GT(seen, 1000) << "the enemies were looked at";
}

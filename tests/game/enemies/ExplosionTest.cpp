/*
 * Creates each effect template in a running scene and checks that it removes itself after two
 * seconds of scaled time.
 */
#include "game/enemies/Explosion.h"

#include "engine/core/Ref.h"
#include "engine/scene/Assets.h"
#include "game/enemies/EnemiesTestSupport.h"

#include <gtest/gtest.h>

using namespace game;

TEST(Explosion, EffectObjectsGoTwoSecondsOfGameTimeAfterTheirCreation) {
    for (const char* path :
         {"particles/Explosion Particle", "particles/Crush Particle", "particles/Crush Particle Red"}) {
        SCOPED_TRACE(path);
        auto e = enemiestest::makeEngine();
        e->loadSceneNow("EnemyOverlap");
        engine::Ref<engine::GameObject> effect =
            e->instantiate(*e->assets().loadTemplate(path), engine::Vec3{1.0f, 2.0f, 0.0f}, 0.0f);
        ASSERT_NE(effect->getComponent<Explosion>(), nullptr);
        testsupport::runFrames(*e, 118); // 1.97 s
        EXPECT_TRUE(effect);
        // A paused game holds the effect: the delay counts game time.
        e->time().setTimeScale(0.0f);
        // Without the pause these 30 frames would bring the age to 148 frames, about 2.47 s, and
        // the effect would be gone. Held at 118, it needs only the three frames below to pass 120.
        testsupport::runFrames(*e, 30);
        EXPECT_TRUE(effect);
        e->time().setTimeScale(1.0f);
        testsupport::runFrames(*e, 3);
        EXPECT_FALSE(effect);
    }
}

/*
 * Checks how a sprite's path becomes a texture on SDL's software renderer, and when that texture
 * is reused, replaced, tinted or freed. A slot and a path go to the cache's source(), which gives
 * back a SpriteSource; raster() then picks or orders a raster of it for the size asked for. Unless
 * the cache is told to wait, a raster ordered in one call can be drawn only after finish() has
 * brought it in, so the tests ask, finish and ask again. Calls to endFrame() mark the frames by
 * which tints are held and old rasters are freed. The last test goes through a whole engine and
 * its Display instead, and counts draw calls.
 */
#include "engine/render/SpriteCache.h"
#include "engine/core/Log.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class SpriteCacheTest : public testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        cache_ = std::make_unique<engine::SpriteCache>(renderer_);
    }
    // The cache goes first: its textures belong to the renderer, and SDL frees a renderer's
    // textures with it, so a cache that outlived the renderer would hold dead pointers. The
    // surface goes last because the renderer draws on it.
    void TearDown() override {
        cache_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    // Each call shares the one slot_, so asking for another path points the slot elsewhere; a test
    // that needs two sources through separate slots declares its own.
    engine::SpriteSource* source(const std::string& path) { return cache_->source(slot_, path, assets_); }
    // Asks for a square of px by px pixels. Null means that there is nothing to draw: the raster
    // is still being made, or the sprite can't be made at all.
    SDL_Texture* textureAt(engine::SpriteSource& s, float px) {
        const auto* r = cache_->raster(s, px, px);
        return r ? r->texture : nullptr;
    }
    engine::Assets assets_{{testsupport::fixtures() / "frontend", testsupport::gameAssets()}};
    engine::SpriteSlot slot_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::SpriteCache> cache_;
};

} // namespace

TEST_F(SpriteCacheTest, SvgKeepsItsDeclaredSize) {
    // The size is there as soon as the source is, before any raster has been asked for.
    engine::SpriteSource* tank = source("sprites/player/Tank.svg");
    ASSERT_NE(tank, nullptr);
    EXPECT_FALSE(tank->missing);
    EXPECT_EQ(tank->width, 80.0f);
    EXPECT_EQ(tank->height, 100.0f);
}

TEST_F(SpriteCacheTest, GrowingSpriteIsRasterisedAgainOnlyPastAQuarter) {
    engine::SpriteSource* s = source("sprites/Red.svg");
    ASSERT_NE(s, nullptr);
    // With waiting on, raster() returns the new raster from the call that asks for it, so no
    // finish() is needed between the sizes.
    cache_->setWaitForRasters(true);
    SDL_Texture* first = textureAt(*s, 100);
    ASSERT_NE(first, nullptr);
    // A raster 100 wide serves up to a quarter more, 125, so the sizes from 100 to 124 must give
    // back the same texture, and 130 below must not.
    for (float px = 100; px <= 124; px += 0.5f)
        EXPECT_EQ(textureAt(*s, px), first) << px;
    SDL_Texture* bigger = textureAt(*s, 130);
    EXPECT_NE(bigger, first);
    // One raster of 100 and one of 130: the sizes asked for in between added none.
    EXPECT_EQ(s->rasters.size(), 2u);
    EXPECT_EQ(textureAt(*s, 100), first) << "the old size is still there";
    int w = 0;
    SDL_QueryTexture(bigger, nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, 130) << "made at the size it is shown at";
}

TEST_F(SpriteCacheTest, NewSizeIsMadeOffTheMainThreadWhileTheOldIsDrawn) {
    engine::SpriteSource* s = source("sprites/Red.svg");
    ASSERT_NE(s, nullptr);
    // 103 is within a quarter of 100, so without exact sizes the first raster would go on serving
    // and no second one would be made.
    cache_->setExactSizes(true);
    EXPECT_EQ(textureAt(*s, 100), nullptr) << "nothing to draw before the first raster is in";
    cache_->finish();
    SDL_Texture* first = textureAt(*s, 100);
    ASSERT_NE(first, nullptr);
    // This call does two things: it orders the raster of 103 and returns the one of 100 in the
    // meantime, so the sprite doesn't vanish while it changes size.
    EXPECT_EQ(textureAt(*s, 103), first) << "the old size is drawn while the new one is made";
    cache_->finish();
    SDL_Texture* exact = textureAt(*s, 103);
    EXPECT_NE(exact, first);
    int w = 0;
    SDL_QueryTexture(exact, nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, 103) << "exact sizes: within a pixel";
    // Asking for 103 once it is there must not order it again.
    EXPECT_EQ(cache_->pendingJobs(), 0u);
}

TEST_F(SpriteCacheTest, ImageStretchedOverItsRectangleIsRasterisedInThatShapeWithExactSizes) {
    testsupport::TempDir dir;
    dir.write("sprites/Disc.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
                                  "viewBox=\"0 0 100 100\"><circle cx=\"50\" cy=\"50\" r=\"50\" "
                                  "fill=\"#00ff00\"/></svg>");
    engine::Assets assets({dir.path()});
    engine::SpriteSlot slot;
    engine::SpriteSource* disc = cache_->source(slot, "sprites/Disc.svg", assets);
    ASSERT_NE(disc, nullptr);
    cache_->setWaitForRasters(true);
    const auto* own = cache_->raster(*disc, 300, 100);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->w, own->h) << "scaled on a GPU: the image's own shape";

    // The software renderer copies texel for texel: the raster is the disc stretched to 300 x 100.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 300, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    {
        // The inner block ends this cache's life before its renderer is destroyed below.
        engine::SpriteCache cache(renderer);
        cache.setExactSizes(true);
        cache.setWaitForRasters(true);
        engine::SpriteSlot s;
        engine::SpriteSource* stretched = cache.source(s, "sprites/Disc.svg", assets);
        const auto* r = cache.raster(*stretched, 300, 100);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->w, 300);
        EXPECT_EQ(r->h, 100);
        EXPECT_EQ(cache.raster(*stretched, 100, 100)->w, 100) << "its own shape as before";
        // The raster is asked for again instead of using r, since the request for 100 x 100 may
        // have added to the source's rasters and moved them.
        SDL_RenderCopy(renderer, cache.raster(*stretched, 300, 100)->texture, nullptr, nullptr);
        // SDL queues its draw commands; without the flush the surface's pixels, read directly
        // below, might not show the copy yet.
        SDL_RenderFlush(renderer);
        auto alpha = [&](int x, int y) {
            Uint32 p = static_cast<Uint32*>(target->pixels)[y * target->pitch / 4 + x];
            return p >> 24;
        };
        // The ellipse has its centre at (150, 50) and half axes of 150 and 50. At (4, 50) the sum
        // of squares is (146/150)², about 0.95, so just inside; a disc left round would cover only
        // x from 100 to 200 and miss this point.
        for (auto [x, y] : {std::pair{4, 50}, {150, 50}, {295, 50}, {150, 3}, {150, 96}})
            EXPECT_GT(alpha(x, y), 200u) << "inside the ellipse at " << x << "," << y;
        // At (10, 5) the sum is (140/150)² + (45/50)², about 1.68, so outside. A raster that
        // filled its whole rectangle would fail here.
        for (auto [x, y] : {std::pair{10, 5}, {290, 5}, {10, 95}, {290, 95}})
            EXPECT_EQ(alpha(x, y), 0u) << "outside it at " << x << "," << y;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

// On the software renderer a tinted copy is blended texel by texel with the tint several times slower
// than a plain one: an image drawn in one colour for a while gets a raster with that colour baked in,
// which must look as the tinted copy did; a colour that changes every frame (a fade) bakes nothing.
TEST_F(SpriteCacheTest, TintHeldForAWhileIsBakedAndLooksAsTheTintedCopyAFadeBakesNothing) {
    testsupport::TempDir dir;
    dir.write("sprites/Badge.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"40\" viewBox=\"0 0 120 40\">"
              "<rect x=\"0\" y=\"0\" width=\"120\" height=\"40\" fill=\"#f0c020\" fill-opacity=\"0.6\"/>"
              "<circle cx=\"60\" cy=\"20\" r=\"18\" fill=\"#3080f0\"/></svg>");
    engine::Assets assets({dir.path()});
    constexpr int kW = 300, kH = 100;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    const Uint32 tint = 0x80999999u; // alpha 0x80, grey 0x99
    // Draws over the same background each time and returns a copy of the pixels, so two textures
    // can be compared. Blend mode and mods stay with a texture between draws, so they are set
    // afresh on each call.
    auto draw = [&](SDL_Texture* t, Uint8 mod, Uint8 alpha) {
        SDL_SetRenderDrawColor(renderer, 20, 40, 60, 255);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, mod, mod, mod);
        SDL_SetTextureAlphaMod(t, alpha);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_RenderFlush(renderer);
        const auto* p = static_cast<const Uint32*>(target->pixels);
        // The rows can be copied in one run: 300 pixels of four bytes fill a pitch of 1200 with no
        // padding.
        return std::vector<Uint32>(p, p + kW * kH);
    };
    {
        engine::SpriteCache cache(renderer);
        cache.setExactSizes(true);
        engine::SpriteSlot slot;
        engine::SpriteSource* badge = cache.source(slot, "sprites/Badge.svg", assets);
        ASSERT_NE(badge, nullptr);
        engine::SpriteSource::Raster* r = nullptr;
        unsigned frames = 0;
        // The bound only ends the loop if no baked raster turns up. On success it breaks out
        // before endFrame() and finish(), so r still points at a valid raster afterwards.
        for (; frames < 4 * engine::SpriteCache::kBakeAfterFrames; ++frames) {
            cache.beginFrame();
            r = cache.raster(*badge, kW, kH, false, tint);
            if (r && r->tint == tint) break;
            cache.endFrame();
            cache.finish(); // the rasters made come in, and `r` may move
        }
        ASSERT_TRUE(r && r->tint == tint) << "no raster with the tint baked in after " << frames << " frames";
        EXPECT_GE(frames, engine::SpriteCache::kBakeAfterFrames) << "baked only once the tint has held";
        EXPECT_EQ(r->w, kW);
        EXPECT_EQ(r->h, kH);
        // The plain raster that was drawn while the tint was being held must still be there beside
        // the baked one, as it is the other half of the comparison.
        engine::SpriteSource::Raster* plain = nullptr;
        for (auto& each : badge->rasters)
            if (each.tint == engine::SpriteSource::kPlain && each.w == kW && each.h == kH) plain = &each;
        ASSERT_NE(plain, nullptr);
        // The mods 0x99 and 0x80 are the grey and alpha of the tint; 255 leaves the baked
        // texture's own colours as they are.
        const std::vector<Uint32> tinted = draw(plain->texture, 0x99, 0x80),
                                  baked = draw(r->texture, 255, 255);
        int worst = 0;
        // Blue, green and red are compared, the top byte is not, as the target has no alpha. The
        // two ways round at different steps, hence the tolerance of 2. In the yellow part red is
        // 240 * 153 / 255 = 144 at an alpha of about 77, which over the background's 20 gives
        // about 57 either way.
        for (std::size_t i = 0; i < tinted.size(); ++i)
            for (int c = 0; c < 24; c += 8)
                worst = std::max(worst, std::abs(static_cast<int>(tinted[i] >> c & 0xff) -
                                                 static_cast<int>(baked[i] >> c & 0xff)));
        EXPECT_LE(worst, 2) << "the baked raster drawn plain differs from the tinted copy";

        // Waiting for rasters (as screenshots do), the baked one is made and drawn in the same frame.
        engine::SpriteCache waiting(renderer);
        waiting.setExactSizes(true);
        waiting.setWaitForRasters(true);
        engine::SpriteSlot third;
        engine::SpriteSource* again = waiting.source(third, "sprites/Badge.svg", assets);
        // The loop runs one frame past the count: frames 0 to kBakeAfterFrames - 1 must still give
        // the plain raster, and the next one the baked.
        for (unsigned f = 0; f <= engine::SpriteCache::kBakeAfterFrames; ++f) {
            waiting.beginFrame();
            const auto* w = waiting.raster(*again, kW, kH, false, tint);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->tint == tint, f == engine::SpriteCache::kBakeAfterFrames) << "frame " << f;
            waiting.endFrame();
        }

        // A fade: a new alpha every frame.
        engine::SpriteSlot other;
        engine::SpriteSource* fading = cache.source(other, "sprites/Red.svg", assets_);
        for (unsigned f = 0; f < 3 * engine::SpriteCache::kBakeAfterFrames; ++f) {
            cache.beginFrame();
            // White with an alpha that rises by 4 a frame: 10, 14, 18 and so on in the top byte.
            // No frame repeats the tint of the one before, so no tint is ever held.
            cache.raster(*fading, 50, 50, false, (f * 4 + 10) << 24 | 0xffffffu);
            cache.endFrame();
            cache.finish();
        }
        // Without a raster the loop below would check nothing and pass.
        ASSERT_FALSE(fading->rasters.empty());
        for (const auto& each : fading->rasters)
            EXPECT_EQ(each.tint, engine::SpriteSource::kPlain) << "a fade baked a raster";
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

TEST_F(SpriteCacheTest, RastersAreCappedAtTheScreenAndFreedPastTheBudget) {
    engine::SpriteSource* s = source("sprites/Red.svg");
    ASSERT_NE(s, nullptr);
    cache_->setScreen(64, 48);
    cache_->setWaitForRasters(true);
    const auto* huge = cache_->raster(*s, 5000, 5000);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(std::max(huge->w, huge->h), 64) << "no larger than the screen's longer side";
    // Past the budget the least recently drawn go first, never what the last frame drew.
    engine::SpriteSlot other;
    engine::SpriteSource* blue = cache_->source(other, "sprites/Blue.svg", assets_);
    ASSERT_NE(textureAt(*blue, 40), nullptr);
    // Blue is drawn in the first of these frames and not in the second, which makes it the older
    // one when the budget is cut.
    cache_->endFrame();
    cache_->endFrame();
    EXPECT_EQ(blue->rasters.size(), 1u) << "within the budget nothing goes";
    // Red has to be drawn again before the frame ends, or it would have no more claim to stay than
    // blue.
    ASSERT_NE(textureAt(*s, 40), nullptr);
    cache_->setBudget(1);
    cache_->endFrame();
    EXPECT_TRUE(blue->rasters.empty()) << "drawn longest ago";
    EXPECT_FALSE(s->rasters.empty()) << "drawn in the last frame";
}

TEST_F(SpriteCacheTest, SlotRemembersItsSourceUntilThePathChanges) {
    engine::SpriteSource* a = source("sprites/Red.svg");
    EXPECT_EQ(slot_.source, a);
    // The same path gives the same source, so rasters already made for it are found again.
    EXPECT_EQ(source("sprites/Red.svg"), a);
    engine::SpriteSource* b = source("sprites/Blue.svg");
    EXPECT_NE(a, b);
    EXPECT_EQ(slot_.path, "sprites/Blue.svg");
}

TEST_F(SpriteCacheTest, MissingOrBrokenSpriteIsOneWarningAndNoTexture) {
    testsupport::TempDir dir;
    dir.write("sprites/Broken.svg", "<svg this is not svg");
    engine::Assets assets({dir.path()});
    engine::LogCapture log;
    // Separate slots, so that looking up the broken sprite doesn't make slot a forget the missing
    // one.
    engine::SpriteSlot a, b;
    // A missing file still gives a source, marked as missing; only its raster is null. Callers
    // can't take a non-null source to mean that there is something to draw.
    engine::SpriteSource* gone = cache_->source(a, "sprites/Gone.svg", assets);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->missing);
    EXPECT_EQ(cache_->raster(*gone, 10, 10), nullptr);
    engine::SpriteSource* broken = cache_->source(b, "sprites/Broken.svg", assets);
    EXPECT_EQ(cache_->raster(*broken, 10, 10), nullptr);
    // A second lookup of the missing sprite must stay silent: the two warnings counted below are
    // one for each file.
    cache_->source(a, "sprites/Gone.svg", assets);
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("sprites/Gone.svg"));
    EXPECT_TRUE(log.contains("sprites/Broken.svg"));
}

TEST(SpriteBatching, ManySpritesSharingATextureDrawInOneCall) {
    testsupport::TempDir dir;
    dir.write("scenes/Crowd.json",
              R"({"format": 1, "objects": [{"name": "Camera", "components": [{"type": "Camera"}]}]})");
    auto e = testsupport::makeEngine({testsupport::fixtures() / "frontend", dir.path()});
    auto* d = e->addSystem(engine::Display::create(true, 200, 200));
    e->loadSceneNow("Crowd");
    for (int i = 0; i < 500; ++i) {
        auto* go = e->createObject("Enemy");
        // A grid of 20 columns and 25 rows, 0.2 units apart, with x from -2.0 to 1.8 and y from
        // -2.5 to 2.3. The row relies on integer division: sprite 499 is in column 19, row 24.
        go->setPosition(
            {static_cast<float>(i % 20) * 0.2f - 2.0f, static_cast<float>(i / 20) * 0.2f - 2.5f, 0});
        go->setLocalScale({0.2f, 0.2f, 1});
        go->addComponent<engine::SpriteRenderer>()->sprite.path = "sprites/Red.svg";
    }
    testsupport::runFrames(*e, 1);
    // The first draw orders the raster, finishRasters() brings it in, and the second draw is the
    // one whose calls are counted.
    d->draw(*e);
    d->finishRasters();
    d->draw(*e);
    EXPECT_EQ(d->drawCalls(), 1);
    // The 500 objects share a name, and the lookup gives the one drawn first. A blue sprite in the
    // middle would split the red ones into two runs and take three calls.
    e->findByPath("/Enemy")->getComponent<engine::SpriteRenderer>()->sprite.path = "sprites/Blue.svg";
    d->draw(*e);
    d->finishRasters();
    d->draw(*e);
    EXPECT_EQ(d->drawCalls(), 2) << "one blue sprite first, then the red ones after it";
}

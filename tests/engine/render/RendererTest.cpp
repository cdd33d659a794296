// Sprites drawn by the renderer on a software surface, pixel by pixel against the texel that the
// camera and the sprite's transform put under each pixel: both ways the renderer draws (one copy per
// sprite, as on SDL's software renderer, and triangle batches, as on a GPU), turned, mirrored, tinted,
// and many screens large, which the renderer cuts down to the screen before drawing.

#include "engine/render/Renderer.h"
#include "engine/core/Affine2.h"
#include "engine/render/RasterWorker.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/UiLayout.h"
#include "support/TestSupport.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

/// The test sprite: 128 x 128 texels, texel (i, j) coloured (2i, 2j, 200), so a pixel's red and green
/// say which texel it shows.
constexpr int kTexels = 128;
/// The screen: 200 x 200 pixels showing two world units (100 pixels a unit), black.
constexpr int kScreen = 200;

struct Case {
    const char* what;
    /// The sprite's parent (a plain object, world units from the camera) and the sprite on it.
    engine::Vec2 parentPosition;
    engine::Vec2 parentScale;
    float degrees;
    float scale;
    bool flipX, flipY;
    engine::Color tint;
    /// Drawn as triangles even where the renderer draws copies: cut turned or sheared sprites.
    bool triangles;
};

const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kLessBlue{1, 1, 0.5f, 1};

// At a scale of 40 the sprite is 5,120 pixels across (25 screens), 40 pixels a texel; at 8, 1,024
// pixels (5 screens), 8 pixels a texel. Each reaches far past the screen but the last three.
// clang-format off
const Case kCases[] = {
    {"upright, 25 screens", {7.3f, -11.1f}, {1, 1}, 0, 40, false, false, kWhite, false},
    {"mirrored both ways, 25 screens", {-15.2f, 4.4f}, {1, 1}, 0, 40, true, true, kWhite, false},
    {"quarter turn, mirrored, tinted", {3.3f, 20.1f}, {1, 1}, 90, 40, true, false, kLessBlue, false},
    {"turned, 5 screens", {-1.7f, -1.2f}, {1, 1}, 30, 8, false, false, kWhite, true},
    {"turned, mirrored, tinted, 5 screens", {2.0f, 2.0f}, {1, 1}, -135, 8, true, false, kLessBlue, true},
    {"sheared by its parent, 5 screens", {-1.5f, 0.6f}, {8, 4}, 30, 1, false, false, kWhite, true},
    {"turned, on the screen", {0.1f, -0.05f}, {1, 1}, 30, 1.2f, false, false, kWhite, false},
    {"turned, mirrored, tinted, on an edge", {0.9f, 0.3f}, {1, 1}, -60, 1.5f, false, true, kLessBlue, false},
    {"upright and mirrored, on the screen", {-0.2f, 0.3f}, {1, 1}, 0, 1, true, false, kWhite, false},
};
// clang-format on

class RendererPixels : public testing::Test {
protected:
    void SetUp() override {
        SDL_Surface* texels =
            SDL_CreateRGBSurfaceWithFormat(0, kTexels, kTexels, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(texels, nullptr);
        for (int j = 0; j < kTexels; ++j)
            for (int i = 0; i < kTexels; ++i)
                static_cast<Uint32*>(texels->pixels)[j * (texels->pitch / 4) + i] = SDL_MapRGBA(
                    texels->format, static_cast<Uint8>(2 * i), static_cast<Uint8>(2 * j), 200, 255);
        std::filesystem::create_directories(dir_.path() / "sprites");
        ASSERT_EQ(IMG_SavePNG(texels, (dir_.path() / "sprites" / "Texels.png").string().c_str()), 0)
            << IMG_GetError();
        SDL_FreeSurface(texels);
        dir_.write("scenes/Empty.json", R"({"format": 1, "objects": [
            {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 1, "backgroundColor": [0, 0, 0, 1]}]}]})");
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kScreen, kScreen, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(sdl_, nullptr);
    }
    void TearDown() override {
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    /// Draws the case's sprite alone and reads the screen back.
    std::vector<SDL_Color> draw(const Case& c, bool copies) {
        auto e = testsupport::makeEngine({dir_.path()});
        e->loadSceneNow("Empty");
        engine::GameObject* parent = e->createObject("Parent");
        parent->setLocalPosition({c.parentPosition.x, c.parentPosition.y, 0});
        parent->setLocalScale({c.parentScale.x, c.parentScale.y, 1});
        engine::GameObject* go = e->createObject("Sprite", parent);
        go->setLocalRotation(c.degrees);
        go->setLocalScale({c.scale, c.scale, 1});
        auto* sprite = go->addComponent<engine::SpriteRenderer>();
        sprite->sprite.path = "sprites/Texels.png";
        sprite->flipX = c.flipX;
        sprite->flipY = c.flipY;
        sprite->color = c.tint;
        testsupport::runFrames(*e, 1);
        engine::Renderer painter(sdl_);
        EXPECT_TRUE(painter.copies()) << "a software renderer draws copies";
        painter.setCopies(copies);
        engine::UiLayout noInterface;
        painter.draw(*e, noInterface, kScreen, kScreen);
        std::vector<Uint32> raw(kScreen * kScreen);
        EXPECT_EQ(SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, raw.data(), kScreen * 4), 0);
        std::vector<SDL_Color> pixels;
        for (Uint32 p : raw)
            pixels.push_back(
                {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p), 255});
        return pixels;
    }

    testsupport::TempDir dir_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
};

} // namespace

TEST_F(RendererPixels, EveryPixelShowsTheTexelUnderIt) {
    // SDL places copies and triangles to the pixel: a pixel this close to a texel's edge may show the
    // texel on either side.
    constexpr float kEdge = 3.0f;
    for (const Case& c : kCases)
        for (bool copies : {true, false}) {
            // SDL's software renderer takes two triangles that make an upright rectangle for a plain
            // copy and loses a quarter turn on the way; a GPU draws them as they are, and so does the
            // renderer, as a turned copy, on the software renderer.
            if (!copies && c.degrees != 0 && std::fmod(c.degrees, 90.0f) == 0) continue;
            SCOPED_TRACE(std::string(c.what) + (copies ? ", as copies" : ", as triangles"));
            std::vector<SDL_Color> shot = draw(c, copies);
            ASSERT_EQ(shot.size(), static_cast<std::size_t>(kScreen * kScreen));
            // SDL's software triangles take a triangle's last texel one in (SDL_triangle.c), so across
            // a triangle its texels drift by up to one.
            const float slack = (!copies || c.triangles) ? 1.0f : 0.0f;
            engine::Affine2 world =
                engine::Affine2::fromTransform(c.parentPosition, 0, c.parentScale)
                    .then(engine::Affine2::fromTransform({0, 0}, c.degrees, {c.scale, c.scale}));
            // Where a point on the screen (pixels) falls in the texture, in texels from its top left.
            // The sprite is 1.28 units square in its own frame.
            const float half = kTexels / 200.0f;
            auto texelAt = [&](float x, float y) {
                engine::Vec2 local =
                    world.applyInverse({(x - kScreen / 2) / 100.0f, (kScreen / 2 - y) / 100.0f});
                engine::Vec2 uv{local.x / (2 * half) + 0.5f, 0.5f - local.y / (2 * half)};
                if (c.flipX) uv.x = 1 - uv.x;
                if (c.flipY) uv.y = 1 - uv.y;
                return uv * static_cast<float>(kTexels);
            };
            // How far a pixel may be off, in texels along the texture's x and y.
            engine::Vec2 o = texelAt(0, 0), dx = texelAt(1, 0) - o, dy = texelAt(0, 1) - o;
            const float offX = slack + kEdge * std::hypot(dx.x, dy.x);
            const float offY = slack + kEdge * std::hypot(dx.y, dy.y);
            const int blue = 200 * engine::Color::toByte(c.tint.b) / 255;
            int onSprite = 0, wrong = 0;
            std::ostringstream firstWrong;
            for (int y = 0; y < kScreen; ++y)
                for (int x = 0; x < kScreen; ++x) {
                    engine::Vec2 t = texelAt(x + 0.5f, y + 0.5f);
                    bool surelyIn =
                        t.x - offX > 0 && t.x + offX < kTexels && t.y - offY > 0 && t.y + offY < kTexels;
                    bool surelyOut =
                        t.x + offX < 0 || t.x - offX > kTexels || t.y + offY < 0 || t.y - offY > kTexels;
                    SDL_Color got = shot[y * kScreen + x];
                    bool background = got.r == 0 && got.g == 0 && got.b == 0;
                    // The texel shown, if any, must be one of those the pixel may show.
                    int i = got.r / 2, j = got.g / 2;
                    bool texel = got.r % 2 == 0 && got.g % 2 == 0 && std::abs(got.b - blue) <= 2 &&
                                 i >= std::floor(t.x - offX) && i <= std::floor(t.x + offX) &&
                                 j >= std::floor(t.y - offY) && j <= std::floor(t.y + offY);
                    bool ok = surelyIn ? texel : surelyOut ? background : texel || background;
                    onSprite += surelyIn;
                    if (!ok && wrong++ == 0)
                        firstWrong << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", "
                                   << int(got.g) << ", " << int(got.b) << ") at texel (" << t.x << ", " << t.y
                                   << ")";
                }
            EXPECT_EQ(wrong, 0) << wrong << " pixels wrong; the first: " << firstWrong.str();
            EXPECT_GT(onSprite, 4000) << "enough of the sprite seen";
        }
}

namespace {

/// One blend of SDL's: `src` over `dst` with alpha `a` (0 to 255).
int blendChannel(int src, int dst, int a) {
    return (src * a + dst * (255 - a) + 127) / 255;
}

/// A square screen without alpha, as a window's usually is, drawn on by SDL's software renderer.
struct SoftwareScreen {
    static constexpr Uint32 kFormat = SDL_PIXELFORMAT_RGB888;
    explicit SoftwareScreen(int side)
        : side(side), surface(SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, kFormat)),
          sdl(surface ? SDL_CreateSoftwareRenderer(surface) : nullptr) {}
    ~SoftwareScreen() {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    SoftwareScreen(const SoftwareScreen&) = delete;
    SoftwareScreen& operator=(const SoftwareScreen&) = delete;
    /// The screen's pixels as ARGB8888, row by row.
    std::vector<Uint32> read() const {
        std::vector<Uint32> raw(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
        EXPECT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, raw.data(), side * 4), 0);
        return raw;
    }
    int side;
    SDL_Surface* surface;
    SDL_Renderer* sdl;
};

} // namespace

// The software renderer's quicker ways with what is translucent: a large image drawn in tiles of
// opaque, translucent and empty parts (the opaque ones blended by one alpha while it fades), and a
// plain translucent rectangle blended as copies of a tile of its colour. Each pixel must still be the
// image's own raster blended over what lies beneath.
TEST(RendererBlending, TiledImagesAndCoversShowTheirRasterBlendedAtAnyAlpha) {
    constexpr int kSide = 800, kImage = 640;
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="640" viewBox="0 0 640 640">)"
        R"(<circle cx="320" cy="340" r="290" fill="#3080f0"/>)"
        R"(<rect x="0" y="0" width="640" height="90" fill="#f0e040" fill-opacity="0.5"/></svg>)";
    testsupport::TempDir dir;
    dir.write("sprites/Blob.svg", svg);
    for (float alpha : {1.0f, 0.5f, 0.2f}) {
        SCOPED_TRACE("the image at alpha " + std::to_string(alpha));
        dir.write("scenes/Look.json", R"({"format": 1, "objects": [
            {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "backgroundColor": [0.04, 0.08, 0.12, 1]}]},
            {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [800, 800]}], "children": [
              {"name": "Cover", "components": [
                {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Image", "color": [0.8, 0.4, 0.2, 0.4]}]},
              {"name": "Panel", "components": [
                {"type": "RectLayout", "sizeDelta": [640, 640]},
                {"type": "Image", "sprite": "sprites/Blob.svg", "color": [1, 1, 1, )" +
                                          std::to_string(alpha) + R"(]}]}]}]})");
        auto e = testsupport::makeEngine({dir.path()});
        e->loadSceneNow("Look");
        testsupport::runFrames(*e, 1);
        std::vector<Uint32> raw;
        {
            SoftwareScreen screen(kSide);
            ASSERT_NE(screen.sdl, nullptr);
            engine::Renderer painter(screen.sdl);
            painter.setScreenFormat(SoftwareScreen::kFormat);
            painter.setWaitForRasters(true);
            engine::UiLayout layout;
            layout.build(*e, kSide, kSide);
            painter.draw(*e, layout, kSide, kSide);
            raw = screen.read();
        }

        // The image as its tiles are made (a panel: it fits the screen): each tile of the set its own
        // raster of its part.
        const int side = engine::SpriteCache::kPanelTile, tiles = (kImage + side - 1) / side;
        std::vector<engine::RasterWorker::Done> made;
        for (int j = 0; j < tiles; ++j)
            for (int i = 0; i < tiles; ++i) {
                engine::RasterWorker::Job job;
                job.svg = std::make_shared<const std::string>(svg);
                job.imageW = job.imageH = kImage;
                job.w = std::min(side, kImage - i * side);
                job.h = std::min(side, kImage - j * side);
                job.x0 = static_cast<float>(i * side);
                job.y0 = static_cast<float>(j * side);
                job.x1 = job.x0 + static_cast<float>(job.w);
                job.y1 = job.y0 + static_cast<float>(job.h);
                made.push_back(engine::RasterWorker::rasterise(job));
                ASSERT_NE(made.back().surface, nullptr) << made.back().error;
            }
        auto texel = [&](int x, int y) {
            const SDL_Surface* t = made[static_cast<std::size_t>((y / side) * tiles + x / side)].surface;
            return static_cast<const Uint32*>(t->pixels)[(y % side) * (t->pitch / 4) + x % side];
        };
        const int a = engine::Color::toByte(alpha), origin = (kSide - kImage) / 2;
        int worst = 0, wrong = 0;
        std::ostringstream firstWrong;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // The background under the cover.
                int want[3] = {blendChannel(204, 10, 102), blendChannel(102, 20, 102),
                               blendChannel(51, 31, 102)};
                const int ix = x - origin, iy = y - origin;
                if (ix >= 0 && iy >= 0 && ix < kImage && iy < kImage) {
                    const Uint32 p = texel(ix, iy);
                    const int pa = static_cast<int>(p >> 24) * a / 255;
                    for (int c = 0; c < 3; ++c)
                        want[c] = blendChannel(static_cast<int>(p >> (16 - 8 * c) & 0xff), want[c], pa);
                }
                const Uint32 got = raw[static_cast<std::size_t>(y * kSide + x)];
                for (int c = 0; c < 3; ++c) {
                    const int off = std::abs(static_cast<int>(got >> (16 - 8 * c) & 0xff) - want[c]);
                    worst = std::max(worst, off);
                    if (off > 3 && wrong++ == 0)
                        firstWrong << "pixel (" << x << ", " << y << ") channel " << c << " is "
                                   << (got >> (16 - 8 * c) & 0xff) << ", expected " << want[c];
                }
            }
        for (auto& d : made)
            SDL_FreeSurface(d.surface);
        EXPECT_EQ(wrong, 0) << wrong << " channels off by more than 3 (worst " << worst
                            << "); the first: " << firstWrong.str();
    }
}

// A panel held transparent and off the screen, then slid in and faded in (the crash panel): its
// tiles are made while it waits, so its first visible frame is its own tiles, not stand-ins scaled.
TEST(RendererBlending, PanelHeldTransparentOffScreenFadesInWithItsOwnTiles) {
    constexpr int kSide = 800;
    testsupport::TempDir dir;
    dir.write("sprites/Blob.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="640" viewBox="0 0 640 640">)"
              R"(<circle cx="320" cy="340" r="290" fill="#3080f0"/></svg>)");
    dir.write("scenes/Look.json", R"({"format": 1, "objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "backgroundColor": [0.04, 0.08, 0.12, 1]}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [800, 800]}], "children": [
          {"name": "Panel", "components": [
            {"type": "RectLayout", "sizeDelta": [640, 640], "anchoredPosition": [0, -1600]},
            {"type": "Image", "sprite": "sprites/Blob.svg", "color": [1, 1, 1, 0]}]}]}]})");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("Look");
    testsupport::runFrames(*e, 1);
    SoftwareScreen screen(kSide);
    ASSERT_NE(screen.sdl, nullptr);
    auto shot = [&](engine::Renderer& painter) {
        engine::UiLayout layout;
        layout.build(*e, kSide, kSide);
        painter.draw(*e, layout, kSide, kSide);
        return screen.read();
    };
    std::vector<Uint32> got, want;
    {
        engine::Renderer painter(screen.sdl);
        painter.setScreenFormat(SoftwareScreen::kFormat);
        shot(painter);
        painter.finishRasters();
        engine::GameObject* panel = e->findByPath("/Canvas/Panel");
        panel->getComponent<engine::RectLayout>()->anchoredPosition = {0, 0};
        panel->getComponent<engine::Image>()->color.a = 0.5f;
        testsupport::runFrames(*e, 1);
        got = shot(painter);
    }
    {
        engine::Renderer painter(screen.sdl);
        painter.setScreenFormat(SoftwareScreen::kFormat);
        painter.setWaitForRasters(true);
        want = shot(painter);
    }
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(static_cast<int>(got[i] >> (8 * c) & 0xff) -
                         static_cast<int>(want[i] >> (8 * c) & 0xff)) > 3)
                ++wrong;
    EXPECT_EQ(wrong, 0) << "channels that differ from the panel drawn with every raster made";
    EXPECT_NE(got[(kSide / 2) * kSide + kSide / 2], want[0]) << "the panel shows";
}

// One large picture drawn several times in a frame in other colours or sizes (buttons of one image,
// tinted): each drawing keeps its own tiles, so all of them show, in their own colours, once their
// tiles are made, on either way of drawing. They took each other's tiles away every frame, and none
// showed.
TEST(RendererTiles, DrawingsOfOneLargeImageInOtherColoursAndSizesEachShowTheirOwnTiles) {
    constexpr int kSide = 800;
    testsupport::TempDir dir;
    dir.write("sprites/Bar.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="160" viewBox="0 0 600 160">)"
              R"(<rect x="0" y="0" width="600" height="160" fill="#ffffff"/></svg>)");
    struct Bar {
        const char* name;
        int width, y;
        const char* color;
        Uint32 rgb;
    };
    // Two colours of one size, then a third size in the first colour.
    const Bar bars[] = {{"Grey", 600, 250, "[0.29, 0.29, 0.31, 1]", 0x4a4a4f},
                        {"Light", 600, 0, "[0.9, 0.9, 0.9, 1]", 0xe6e6e6},
                        {"Wide", 700, -250, "[0.29, 0.29, 0.31, 1]", 0x4a4a4f}};
    std::string children;
    for (const Bar& b : bars)
        children += std::string(children.empty() ? "" : ",") + R"({"name": ")" + b.name +
                    R"(", "components": [{"type": "RectLayout", "sizeDelta": [)" + std::to_string(b.width) +
                    R"(, 160], "anchoredPosition": [0, )" + std::to_string(b.y) +
                    R"(]}, {"type": "Image", "sprite": "sprites/Bar.svg", "color": )" + b.color + "}]}";
    dir.write("scenes/Bars.json", R"({"format": 1, "objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [800, 800]}],
         "children": [)" + children + "]}]}");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("Bars");
    testsupport::runFrames(*e, 1);
    for (bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "as copies" : "as triangles");
        SoftwareScreen screen(kSide);
        ASSERT_NE(screen.sdl, nullptr);
        engine::Renderer painter(screen.sdl);
        painter.setScreenFormat(SoftwareScreen::kFormat);
        painter.setCopies(copies);
        engine::UiLayout layout;
        layout.build(*e, kSide, kSide);
        painter.draw(*e, layout, kSide, kSide);
        painter.finishRasters();
        for (int frame = 0; frame < 3; ++frame)
            painter.draw(*e, layout, kSide, kSide);
        ASSERT_EQ(painter.drawnImages().size(), std::size(bars));
        const std::vector<Uint32> shot = screen.read();
        for (std::size_t i = 0; i < std::size(bars); ++i) {
            const engine::DrawnImage& d = painter.drawnImages()[i];
            EXPECT_EQ(d.object->name(), bars[i].name);
            EXPECT_TRUE(d.shown == engine::DrawnImage::Shown::Whole) << bars[i].name << " is not drawn whole";
            const int x = static_cast<int>(0.5f * (d.x0 + d.x1)), y = static_cast<int>(0.5f * (d.y0 + d.y1));
            EXPECT_EQ(shot[static_cast<std::size_t>(y * kSide + x)] & 0xffffff, bars[i].rgb)
                << bars[i].name << " at its middle";
        }
    }
}

// The software renderer leaves the clear to the backdrop: the screen is filled with the background
// colour only where the backdrop's opaque tiles do not cover it. Whatever the last frame left on the
// screen, the frame must come out the same, with the image on the screen, across its edges, or off it.
TEST(RendererTiles, NothingOfTheLastFrameShowsWhereTheBackdropLeavesTheScreen) {
    constexpr int kSide = 400;
    testsupport::TempDir dir;
    // A disc larger than the screen: opaque inside, translucent at its rim and a band, clear at its corners.
    dir.write("sprites/Ground.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="640" viewBox="0 0 640 640">)"
              R"(<circle cx="320" cy="320" r="318" fill="#3080f0"/>)"
              R"(<rect x="0" y="300" width="640" height="40" fill="#f0e040" fill-opacity="0.5"/></svg>)");
    for (engine::Vec2 at : {engine::Vec2{0.0f, 0.0f}, engine::Vec2{2.1f, -1.3f}, engine::Vec2{-3.3f, 3.0f},
                            engine::Vec2{9.0f, 0.0f}}) {
        SCOPED_TRACE("the image at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
        dir.write("scenes/Ground.json", R"({"format": 1, "objects": [
            {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 2, "backgroundColor": [0.04, 0.5, 0.12, 1]}]},
            {"name": "Ground", "position": [)" +
                                            std::to_string(at.x) + ", " + std::to_string(at.y) +
                                            R"(, 0],
             "components": [{"type": "SpriteRenderer", "sprite": "sprites/Ground.svg"}]}]})");
        auto e = testsupport::makeEngine({dir.path()});
        e->loadSceneNow("Ground");
        testsupport::runFrames(*e, 1);
        std::vector<Uint32> shots[2];
        const Uint32 before[2] = {0xff00ff, 0x000000};
        for (int i = 0; i < 2; ++i) {
            SoftwareScreen screen(kSide);
            ASSERT_NE(screen.sdl, nullptr);
            engine::Renderer painter(screen.sdl);
            painter.setScreenFormat(SoftwareScreen::kFormat);
            painter.setWaitForRasters(true);
            engine::UiLayout layout;
            // The second frame is the one looked at: the first may have drawn stand-ins.
            for (int frame = 0; frame < 2; ++frame) {
                SDL_FillRect(screen.surface, nullptr, before[i]);
                painter.draw(*e, layout, kSide, kSide);
            }
            shots[i] = screen.read();
        }
        int differ = 0;
        for (std::size_t p = 0; p < shots[0].size(); ++p)
            differ += shots[0][p] != shots[1][p];
        EXPECT_EQ(differ, 0) << "pixels that show what was on the screen before the frame";
        const Uint32 green = static_cast<Uint32>(engine::Color::toByte(0.04f)) << 16 |
                             static_cast<Uint32>(engine::Color::toByte(0.5f)) << 8 |
                             engine::Color::toByte(0.12f);
        int background = 0;
        for (Uint32 p : shots[0])
            background += (p & 0xffffff) == green;
        if (at.x > 5.0f) {
            EXPECT_EQ(background, kSide * kSide) << "off the screen: all background";
        } else {
            EXPECT_LT(background, kSide * kSide) << "the image is drawn";
        }
    }
}

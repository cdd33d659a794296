#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiInput.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Box {
    float x0, y0, x1, y1;
};

/// A node's rectangle on the screen (pixels), as the layout last placed it.
Box screenBox(const engine::UiLayout::Node& n) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (engine::Vec2 p : {n.rectMin, n.rectMax, engine::Vec2{n.rectMin.x, n.rectMax.y},
                           engine::Vec2{n.rectMax.x, n.rectMin.y}}) {
        engine::Vec2 s = n.toScreen.apply(p);
        b = {std::min(b.x0, s.x), std::min(b.y0, s.y), std::max(b.x1, s.x), std::max(b.y1, s.y)};
    }
    return b;
}

std::vector<std::string> shippedScenes() {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(testsupport::gameAssets() / "scenes"))
        if (f.path().extension() == ".json" && f.path().stem() != "build")
            names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Every text of every shipped scene, its hidden panels shown, at five phone and tablet screens in both
// themes, with the longest numbers play can bring (a large balance, a high best score, the last size
// step): each label's drawn glyphs stay inside its parent's rectangle. Labels that change as the game
// runs shrink to fit; the others must fit as written.
TEST(TextFit, EveryLabelOfEveryShippedSceneStaysInsideItsParentAtEveryScreenSizeInBothThemes) {
    const std::vector<std::string> scenes = shippedScenes();
    ASSERT_GE(scenes.size(), 2u);
    const std::pair<int, int> sizes[] = {{540, 960}, {360, 640}, {720, 1280}, {768, 1024}, {1080, 1920}};
    std::vector<std::string> spills;
    engine::LogCapture quiet;
    int checked = 0;
    for (auto [w, h] : sizes) {
        auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
        auto* display = e->addSystem(engine::Display::create(true, w, h));
        e->input().setScreenSize(w, h);
        for (const char* theme : {"Light", "Dark"}) {
            engine::Prefs& prefs = e->prefs();
            prefs.setString("selectedMode", theme);
            prefs.setInt("coin", 1234567);
            prefs.setInt("startMoneyGiven", 1);
            prefs.setInt("highestScore", 99999);
            prefs.setInt("circleSize", 390);
            for (const std::string& scene : scenes) {
                e->loadSceneNow(scene);
                testsupport::runFrames(*e, 2);
                // Every panel the scene hides until play calls for it.
                std::vector<engine::GameObject*> hidden;
                e->forEachObject([&](engine::GameObject& go) {
                    if (!go.activeSelf()) hidden.push_back(&go);
                });
                for (engine::GameObject* go : hidden)
                    go->setActive(true);
                // Only the texts are measured: pictures stay unrasterised, which is most of the cost.
                e->forEachObject([](engine::GameObject& go) {
                    for (const auto& c : go.components())
                        if (c->type().name == "Image" || c->type().name == "SpriteRenderer")
                            c->setEnabled(false);
                });
                // And the end of a run, whose panel writes the score beside the best.
                e->forEachObject([](engine::GameObject& go) {
                    for (const auto& c : go.components())
                        if (const engine::Operation* op = c->type().findOperation("GameOver"))
                            op->invoke(c->type().self(c.get()), {});
                });
                display->draw(*e);

                const auto& nodes = display->ui().layout().nodes();
                for (const engine::DrawnText& t : display->drawnTexts()) {
                    auto it = std::find_if(nodes.begin(), nodes.end(),
                                           [&](const auto& n) { return n.object == t.object; });
                    if (it == nodes.end() || it->parent < 0) continue;
                    Box p = screenBox(nodes[static_cast<std::size_t>(it->parent)]);
                    ++checked;
                    // A pixel of slack for rounding.
                    if (t.x0 >= p.x0 - 1 && t.x1 <= p.x1 + 1 && t.y0 >= p.y0 - 1 && t.y1 <= p.y1 + 1)
                        continue;
                    std::ostringstream s;
                    s << scene << " at " << w << "x" << h << ", " << theme << ": " << t.object->path()
                      << " drawn " << t.x0 << ".." << t.x1 << " x " << t.y0 << ".." << t.y1 << ", its parent "
                      << p.x0 << ".." << p.x1 << " x " << p.y0 << ".." << p.y1;
                    spills.push_back(s.str());
                }
            }
        }
    }
    EXPECT_GT(checked, 500) << "the labels were drawn and looked at";
    for (const std::string& s : spills)
        ADD_FAILURE() << s;
}

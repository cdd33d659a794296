#pragma once

#include "support/TestSupport.h"

#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/audio/AudioSource.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace menutest {

/// The game's own main menu, headless, on in-memory preferences that `before` may fill first. With
/// `withAds` an ad service whose placeholder ads become ready.
struct Menu {
    std::unique_ptr<engine::Engine> e =
        testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
    engine::AdService* ads = nullptr;

    explicit Menu(const std::function<void(engine::Prefs&)>& before = {}, bool withAds = false) {
        if (withAds)
            ads = e->addSystem(
                std::make_unique<engine::AdService>(*e, engine::AdConfig{"2468024", "1357913", true, ""}));
        if (before) before(e->prefs());
        e->loadSceneNow("Main Menu");
        testsupport::runFrames(*e, 1);
    }

    engine::Prefs& prefs() { return e->prefs(); }
    engine::GameObject& at(std::string_view path) {
        engine::GameObject* go = e->findByPath(path);
        if (!go) throw std::logic_error("no object " + std::string(path));
        return *go;
    }
    engine::GameObject* tagged(const std::string& tag) { return e->findWithTag(tag); }
    const std::string& text(std::string_view path) { return at(path).getComponent<engine::Text>()->text; }
    engine::Button& button(engine::GameObject& go) { return *go.getComponent<engine::Button>(); }
    /// What a finger's release on the object's button does: its click list. A button clicks at most once
    /// a frame, so a second press of the same one needs frames() between.
    void click(std::string_view path) { button(at(path)).Click(); }
    void clickTagged(const std::string& tag) { button(*tagged(tag)).Click(); }
    engine::Color imageColor(const std::string& tag) {
        return tagged(tag)->getComponent<engine::Image>()->color;
    }
    engine::ScrollView& view(std::string_view path) { return *at(path).getComponent<engine::ScrollView>(); }
    engine::AudioSource& sound(const char* name) {
        for (const game::Sound& s : e->findComponent<game::AudioManager>()->sounds)
            if (s.name == name) return *s.source;
        throw std::logic_error(std::string("no sound ") + name);
    }
    /// Whether the click sound went off since the last call (and makes it quiet again).
    bool clicked() {
        engine::AudioSource& s = sound("ButtonSound");
        bool playing = s.isPlaying();
        s.stop();
        return playing;
    }
    void frames(int n) { testsupport::runFrames(*e, n); }
};

/// The tag of the object the label now hangs under (the select button it marks).
inline std::string markedBy(const engine::GameObject& label) {
    return label.parent() ? label.parent()->tag() : "";
}

} // namespace menutest

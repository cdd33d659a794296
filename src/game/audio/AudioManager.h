#pragma once

#include "engine/scene/Component.h"
#include "game/audio/Sound.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

/// Owns every music track and sound effect of the game, by name. One manager lives on an object kept
/// across scene loads; the copies brought by later loads of the menu remove themselves. Callers find
/// it with engine().findComponent<AudioManager>().
class AudioManager final : public engine::Component {
    ENGINE_COMPONENT(AudioManager)
public:
    /// The registered manager; only used to spot a duplicate.
    static AudioManager* instance;

    /// Output group of every entry's source.
    std::string mixerGroup = "Master";
    /// The sound entries, in authored order; the first entry with a name wins.
    std::vector<Sound> sounds;

    /// Plays with a varied volume and pitch; a source that is already playing keeps playing.
    void Play(const std::string& sound);
    /// One-shot play of the entry's clip on its source, with a varied volume and pitch.
    void PlayOnShot(const std::string& sound);
    /// Plays, fading up from 0 to a varied volume over `time` seconds of game time.
    void PlayWithFadeIn(const std::string& sound, float time);
    /// Plays with a varied volume at exactly `pitch`.
    void PlayWithPitch(const std::string& sound, float pitch);
    /// Pauses at once.
    void Pause(const std::string& sound);
    /// Fades to 0 over `time` seconds of game time, then pauses.
    void PauseWithFadeOut(const std::string& sound, float time);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    /// The manager that owns the sources: this one, or the registered one when this is a duplicate.
    AudioManager* registered();
    /// The first entry named `name`, or null (after a warning when no entry has the name).
    Sound* find(const std::string& name);
    float variedVolume(const Sound& s);
    float variedPitch(const Sound& s);
    /// A routine that waits `delayTime` seconds of game time, then pauses the entry's source.
    std::function<bool()> PauseSound(const Sound& s, float delayTime);
};

} // namespace game

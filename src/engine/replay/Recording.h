#pragma once

#include "engine/prefs/Prefs.h"
#include "engine/replay/WorldState.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// One run as it was played, enough to play it again exactly: which build made it, the scene, what the
/// engine carried into it (WorldState), every saved preference as the run found it (the chosen
/// vehicle, ball, size, control, theme, level, coins and the rest), the names of the objects kept
/// across scene loads, every frame's time step and input (FrameWriter), a short check of the state
/// every few seconds and a hash of the final state.
///
/// It travels as bytes (a .towsmash-replay file) or as text (base64url, the part of a link after
/// "#replay="). The bytes: "TSRP", a format number, the fields in the order declared below (the frames
/// squeezed by StreamCoder), and a CRC-32 of everything before it, so a damaged or cut-short copy is
/// refused with a message that says which, never read as another run.
class Recording {
public:
    /// The bytes or text cannot be a recording (damaged, cut short, not one at all); the message says
    /// what is wrong in words a player can read.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// The format this build writes; a recording of a later format is refused as another version's.
    static constexpr std::uint32_t kFormat = 1;
    /// A check of the state is kept every this many frames (two seconds at 60 a second).
    static constexpr long kCheckEvery = 120;
    /// What the links carry it under: "<page>#replay=<text>".
    static constexpr const char* kLinkKey = "replay=";
    /// The most frames a recording holds, in bytes before they are squeezed: thirty-two megabytes, some
    /// thirteen hours of the autoplay's stick, days of a player's thumb.
    static constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 25;
    /// The file name's ending on the desktop.
    static constexpr const char* kFileExtension = ".towsmash-replay";

    /// The game's version that made it (this build: TOWSMASH_VERSION) and where it ran ("desktop",
    /// "browser"). A replay plays only on the same version.
    std::string version;
    std::string platform;
    /// The scene the run played, by name, and its build index (-1 outside the build list).
    std::string scene;
    int buildIndex = -1;
    WorldState start;
    std::vector<std::pair<std::string, Prefs::Value>> prefs;
    /// The roots kept across scene loads when the run began (the music), by name.
    std::vector<std::string> kept;
    /// The frame stream (FrameWriter) and how many frames it holds.
    std::string frames;
    long frameCount = 0;
    /// StateHash::check() after every kCheckEvery-th frame.
    std::vector<std::uint16_t> checks;
    /// StateHash::final() after the last frame, when the run was recorded to a clean end.
    std::optional<std::uint64_t> finalHash;

    /// This build's version and platform.
    static std::string thisVersion();
    static std::string thisPlatform();
    /// What keeps this build from playing it ("this replay was made by another version (...)"), or "".
    std::string problem() const;

    std::string toBytes() const;
    /// Reads bytes toBytes() made. Every field and every frame is checked; throws Error.
    static Recording fromBytes(std::string_view bytes);
    /// The text for a link (base64url, no padding).
    std::string toText() const;
    /// Reads a link, the text after "#replay=", or the text alone; spaces and line breaks are ignored.
    /// Throws Error.
    static Recording fromText(std::string_view text);
    /// The same bytes with their check made anew (the fuzz target's way past it to what it guards).
    static std::string resealed(std::string_view bytes);
    /// Whether a saved text is a recording's (a run kept in the preferences), by its first characters.
    static bool looksLikeText(std::string_view value);
    /// Reads a file's bytes: a recording's bytes, or a text holding a link. Throws Error.
    static Recording fromFileBytes(std::string_view bytes);

    /// The run's length in real seconds (the sum of its steps).
    double seconds() const;
};

} // namespace engine

#pragma once

#include "engine/scene/Engine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// A fresh temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    /// Writes a file under the folder (parents made) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

/// The game's own asset folder and the generated sounds.
std::filesystem::path gameAssets();
std::filesystem::path generatedAssets();
/// tests/fixtures.
std::filesystem::path fixtures();

/// An engine on the given asset folders with in-memory preferences.
std::unique_ptr<engine::Engine> makeEngine(std::vector<std::filesystem::path> roots, std::uint32_t seed = 1);

/// Puts back what a fresh process starts with and a test may have changed for the tests after it: every
/// run counter the game keeps in a static member (the score, the kills, the clock) at zero, no audio
/// manager registered, and the probes' shared log empty. The test main calls it before every test, so
/// the suite passes in one process in any order.
void resetProcessState();

/// Runs `n` headless frames of 1/60 s.
void runFrames(engine::Engine& e, int n);

/// Runs the real program in-process with these arguments (the program name is added).
int runGame(std::vector<std::string> args);

/// Reads a whole file.
std::string readFile(const std::filesystem::path& p);

/// The "KEY=VALUE" lines a writer reported as committed (--print-acknowledged-writes), in order, with
/// "\\" and "\\n" in values read back as a backslash and a line break. A last line that a kill cut short
/// (no line break yet) was never acknowledged and is left out.
std::vector<std::pair<std::string, std::string>> parseAcknowledgedWrites(const std::string& text);

} // namespace testsupport

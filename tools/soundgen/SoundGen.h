#pragma once

#include <filesystem>

namespace soundgen {

/// Makes every sound clip of the game and writes each as `<name>.wav` (16-bit PCM, 44.1 kHz) into
/// `outDir`, creating it if needed. The same bytes on every run. False, with the reason on stderr, when
/// a clip cannot be made or written.
bool writeClips(const std::filesystem::path& outDir);

} // namespace soundgen

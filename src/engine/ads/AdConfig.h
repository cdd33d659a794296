#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// The ad service's build settings: one game identifier per store build and the test flag. They live
/// in config/ads.json, never in code, and each can be overridden from the environment
/// (TOWSMASH_AD_PLAY_STORE_ID, TOWSMASH_AD_APP_STORE_ID, TOWSMASH_AD_TEST_MODE).
struct AdConfig {
    /// The game identifier of the Android store build, seven decimal digits.
    std::string playStoreId;
    /// The game identifier of the iOS store build, seven decimal digits.
    std::string appStoreId;
    /// Whether the service shows test ads.
    bool testMode = true;
    /// What makes the configuration unusable, identifiers masked; empty when ads can run.
    std::string problem;

    bool usable() const { return problem.empty(); }

    /// The configuration file: $TOWSMASH_AD_CONFIG if set, else config/ads.json in the folder that
    /// holds `assetRoot` (the source tree, or the installed share/towsmash).
    static std::filesystem::path locate(const std::filesystem::path& assetRoot);
    /// Reads `file`, applies the environment overrides and checks the result. Never throws: whatever
    /// is wrong ends up in `problem`. A missing file is fine when the environment gives both
    /// identifiers.
    static AdConfig load(const std::filesystem::path& file);
    /// Exactly seven ASCII digits.
    static bool validId(std::string_view id);
    /// The identifier with every character but the last two replaced by '*' (all of it when it is
    /// that short), so logs never show one in full.
    static std::string mask(std::string_view id);
};

} // namespace engine

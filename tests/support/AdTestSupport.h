#pragma once

#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace adtest {

/// Sets (or, with nothing, unsets) environment variables for one test and puts them back after.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, std::optional<std::string> value) { set(name, std::move(value)); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

    void set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// No ad setting from the machine running the tests leaks in.
inline void clearAdEnv(ScopedEnv& env) {
    for (const char* name : {"TOWSMASH_AD_CONFIG", "TOWSMASH_AD_PLAY_STORE_ID", "TOWSMASH_AD_APP_STORE_ID",
                             "TOWSMASH_AD_TEST_MODE"})
        env.set(name, std::nullopt);
}

/// A well-formed ads.json with these identifiers.
inline std::string adConfigJson(const std::string& play = "2468024", const std::string& app = "1357913",
                                bool testMode = true) {
    return "{\"format\": 1, \"playStoreID\": \"" + play + "\", \"appStoreID\": \"" + app +
           "\", \"testMode\": " + (testMode ? "true" : "false") + "}";
}

} // namespace adtest

#pragma once

#include <string>

namespace engine {

/// How a shown ad ended.
enum class ShowResult {
    /// It could not be shown (not ready, no ads in this build, another ad on screen).
    Failed,
    /// The player closed it before its countdown ended.
    Skipped,
    /// It played to the end.
    Finished,
};

/// The text the state dump and messages use for a result: "failed", "skipped" or "finished".
inline const char* showResultName(ShowResult r) {
    switch (r) {
    case ShowResult::Failed:
        return "failed";
    case ShowResult::Skipped:
        return "skipped";
    case ShowResult::Finished:
        return "finished";
    }
    return "failed";
}

/// What the ad service tells the game. A component that implements this and registers with
/// AdService::addListener gets every callback on the main thread; once the component is destroyed (a
/// scene load) it is skipped.
class AdListener {
public:
    virtual ~AdListener() = default;
    /// An ad of `placement` has loaded and can be shown.
    virtual void OnAdReady(const std::string& placement) = 0;
    /// Something went wrong (no configuration, a show that was not possible).
    virtual void OnAdError(const std::string& message) = 0;
    /// An ad of `placement` covers the screen from now on.
    virtual void OnAdStarted(const std::string& placement) = 0;
    /// The ad of `placement` is gone; `result` says how it ended.
    virtual void OnAdFinished(const std::string& placement, ShowResult result) = 0;
};

} // namespace engine

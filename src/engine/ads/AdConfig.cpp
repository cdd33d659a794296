/*
 * Builds the ad settings from a JSON file, then lets environment variables replace its values one
 * by one. load() gathers problems as texts instead of throwing: with none, both identifiers are
 * filled in; otherwise they are left unset and `problem` holds the texts joined by "; ". A
 * rejected identifier goes through mask() before it enters a message.
 */
#include "engine/ads/AdConfig.h"

#include "engine/core/Log.h"
#include "engine/scene/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kConfigEnv = "TOWSMASH_AD_CONFIG";
constexpr const char* kPlayStoreEnv = "TOWSMASH_AD_PLAY_STORE_ID";
constexpr const char* kAppStoreEnv = "TOWSMASH_AD_APP_STORE_ID";
constexpr const char* kTestModeEnv = "TOWSMASH_AD_TEST_MODE";

/// An environment variable that is set and not empty.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::optional<bool> parseFlag(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    return std::nullopt;
}

struct Source {
    std::optional<std::string> playStoreId, appStoreId;
    std::optional<bool> testMode;
};

/// The file's values; problems go to `problems`, and nothing of a damaged file is used.
Source readFile(const fs::path& file, std::vector<std::string>& problems, bool& missing) {
    Source s;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Not yet a problem: load() decides, once it knows whether the environment gives both
        // identifiers.
        missing = true;
        return s;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const std::string name = file.string();
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // The place only, never nlohmann's text: it quotes what it read, which may be an identifier.
        problems.push_back(name + " is not valid JSON (at " +
                           JsonText::position(text, e.byte > 0 ? e.byte - 1 : 0) + ")");
        return s;
    } catch (const json::exception&) {
        // nlohmann-json's other refusal while parsing, a number beyond the range of a double; its
        // message quotes the number, which could be an identifier, so it is not passed on.
        problems.push_back(name + " is not valid JSON (a number too large for a double)");
        return s;
    }
    if (!doc.is_object()) {
        problems.push_back(name + " must hold one JSON object");
        return s;
    }
    auto format = doc.find("format");
    // The type is tested before get(), which would throw on a text. 1.0 is refused too, because
    // the parser stores it as a floating-point number.
    if (format == doc.end() || !format->is_number_integer() || format->get<long long>() != 1) {
        problems.push_back(name + ": \"format\" must be 1");
        return s;
    }
    // Gathered apart so that one run reports every key of the wrong type. If there are any, an
    // empty Source goes back, so a good "playStoreID" beside a "testMode" of "yes" is dropped as
    // well.
    std::vector<std::string> local;
    auto id = [&](const char* key, std::optional<std::string>& out) {
        auto it = doc.find(key);
        // An absent key is no error here, since the environment may still supply it; checkId()
        // reports it if nothing does.
        if (it == doc.end()) return;
        if (it->is_string())
            out = it->get<std::string>();
        else
            local.push_back(name + ": \"" + key + "\" must be a text of seven digits, in quotes");
    };
    id("playStoreID", s.playStoreId);
    id("appStoreID", s.appStoreId);
    if (auto it = doc.find("testMode"); it != doc.end()) {
        if (it->is_boolean())
            s.testMode = it->get<bool>();
        else
            local.push_back(name + ": \"testMode\" must be true or false");
    }
    if (!local.empty()) {
        problems.insert(problems.end(), local.begin(), local.end());
        return {};
    }
    return s;
}

// `from` names the place the value came from, the file or a variable, so the message points at
// what to edit.
void checkId(const char* what, const std::optional<std::string>& id, const std::string& from,
             std::vector<std::string>& problems) {
    if (!id)
        problems.push_back(std::string(what) + " is missing (" + from + ")");
    else if (!AdConfig::validId(*id))
        problems.push_back(std::string(what) + " \"" + AdConfig::mask(*id) + "\" is not seven digits (" +
                           from + ")");
}

} // namespace

fs::path AdConfig::locate(const fs::path& assetRoot) {
    if (auto p = env(kConfigEnv)) return *p;
    // The config folder sits beside the asset folder: "/opt/game/assets" gives
    // "/opt/game/config/ads.json".
    return assetRoot.parent_path() / "config" / "ads.json";
}

bool AdConfig::validId(std::string_view id) {
    return id.size() == 7 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string AdConfig::mask(std::string_view id) {
    return masked(id);
}

AdConfig AdConfig::load(const fs::path& file) {
    std::vector<std::string> problems;
    bool missing = false;
    Source s = readFile(file, problems, missing);

    const std::string fileName = file.string();
    // These follow each identifier separately, as one may come from the file and the other from
    // the environment.
    std::string playFrom = fileName, appFrom = fileName;
    if (auto v = env(kPlayStoreEnv)) {
        s.playStoreId = *v;
        playFrom = kPlayStoreEnv;
    }
    if (auto v = env(kAppStoreEnv)) {
        s.appStoreId = *v;
        appFrom = kAppStoreEnv;
    }
    if (auto v = env(kTestModeEnv)) {
        if (auto flag = parseFlag(*v))
            s.testMode = *flag;
        else
            problems.push_back(std::string(kTestModeEnv) + " must be 1 or 0 (true or false)");
    }

    // The environment alone is a whole configuration; otherwise the file is needed.
    if (missing && !(s.playStoreId && s.appStoreId)) problems.push_back(fileName + " cannot be read");
    // Checked only when nothing else went wrong: a damaged file leaves the identifiers unset, and
    // calling them missing would blur the real cause. Identifiers from the environment do not
    // excuse a damaged file, whose problem still stands.
    if (problems.empty()) {
        checkId("playStoreID", s.playStoreId, playFrom, problems);
        checkId("appStoreID", s.appStoreId, appFrom, problems);
    }

    AdConfig c;
    // Test mode stays on unless the file or the environment turns it off. It is set before the
    // problems are looked at, so a failed load carries it too.
    c.testMode = s.testMode.value_or(true);
    if (problems.empty()) {
        // Both hold a value here, because checkId() adds a problem for an unset one.
        c.playStoreId = *s.playStoreId;
        c.appStoreId = *s.appStoreId;
        return c;
    }
    for (std::size_t i = 0; i < problems.size(); ++i)
        c.problem += (i ? "; " : "") + problems[i];
    return c;
}

} // namespace engine

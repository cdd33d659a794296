#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

/// The JSON text of the game's data files (scenes, templates, the build list): parsing that never
/// lets a bad file past as anything but a DataError, and values cut short for messages.
class JsonText {
public:
    /// The deepest nesting of arrays and objects a data file may use; the deepest shipped scene uses 15.
    /// Deeper data would only overflow the stack of whatever walks it.
    static constexpr int kMaxDepth = 64;
    /// Messages show at most this many characters of a value.
    static constexpr std::size_t kExcerptLength = 80;

    /// Parses a whole file. Whatever nlohmann-json refuses (a syntax error, a number beyond the range of
    /// a double), a NUL byte anywhere and nesting deeper than kMaxDepth throw DataError "file:
    /// malformed JSON at line L, column C: reason".
    static nlohmann::json parse(const std::string& file, std::string_view text);
    /// A value as a message shows it: its JSON text, cut after kExcerptLength characters with "...".
    static std::string excerpt(const nlohmann::json& value);
    /// Text cut after `limit` characters with "...".
    static std::string cut(std::string_view text, std::size_t limit = kExcerptLength);
    /// "line L, column C" of a byte offset, counted from 1.
    static std::string position(std::string_view text, std::size_t byte);
};

} // namespace engine

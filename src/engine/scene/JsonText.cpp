#include "engine/scene/JsonText.h"

#include "engine/core/DataError.h"

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

/// The offset of the first bracket that opens one level too many, or npos. Strings are skipped, so
/// brackets inside texts do not count.
std::size_t tooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > JsonText::kMaxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

/// nlohmann-json's own text starts with its exception id (and for syntax errors the position);
/// keep only the reason.
std::string reasonOf(const json::exception& e) {
    const std::string what = e.what();
    const auto colon = what.find(": ", what.find("error"));
    if (dynamic_cast<const json::parse_error*>(&e) && colon != std::string::npos)
        return what.substr(colon + 2);
    const auto bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

} // namespace

std::string JsonText::position(std::string_view text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

json JsonText::parse(const std::string& file, std::string_view text) {
    const auto malformed = [&](std::size_t byte, const std::string& reason) {
        return DataError(file + ": malformed JSON at " + position(text, byte) + ": " +
                         cut(reason, 2 * kExcerptLength));
    };
    // The parser takes a NUL byte for the end of the text and would leave whatever follows unread.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw malformed(nul, "a NUL byte (a data file is text; whatever follows would go unread)");
    if (const std::size_t at = tooDeep(text); at != std::string_view::npos)
        throw malformed(at, "nested deeper than " + std::to_string(kMaxDepth) + " arrays and objects");
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        throw malformed(e.byte == 0 ? 0 : e.byte - 1, reasonOf(e));
    } catch (const json::exception& e) {
        // A number too large for a double: the message quotes it, which finds its place in the file.
        std::string reason = reasonOf(e);
        std::size_t at = 0;
        if (const auto open = reason.find('\''), close = reason.rfind('\'');
            open != std::string::npos && close > open) {
            const std::string number = reason.substr(open + 1, close - open - 1);
            if (const auto found = text.find(number); found != std::string_view::npos) at = found;
            reason = "the number " + cut(number) + " is beyond the range of a double";
        }
        throw malformed(at, reason);
    }
}

std::string JsonText::cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, limit)) + "...";
}

std::string JsonText::excerpt(const json& value) {
    // Parsed text is valid UTF-8, but a value made in code may not be; a message must never throw.
    return cut(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace engine

/*
 * Turns script text into a checked list of commands. Script::load reads a file whole and passes it
 * to Script::parse, which splits each line into words, looks the command up in kCommands, checks
 * its arguments and appends it to commands_. The first bad line throws Error, so a Script that
 * comes back has passed every check. Afterwards at() and lastFrame() just search that list.
 */
#include "app/Script.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {

namespace {

// The whole word must be a number: "12" passes, while "12a", "+3", an empty word and a value too
// big for long do not.
bool toLong(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool toFloat(const std::string& s, float& out) {
#if defined(__cpp_lib_to_chars)
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars reads "inf" and "nan" as numbers, so isfinite has to turn them away.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
#else
    // This standard library (the browser build's) has no floating-point from_chars: strtof in the C
    // locale, refusing what from_chars refuses (leading blanks, a plus sign, hexadecimal).
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])) || s[0] == '+' ||
        s.find_first_of("xX") != std::string::npos)
        return false;
    char* end = nullptr;
    // strtof reports a value out of range through errno but never clears it, so an old error would
    // fail a good number.
    errno = 0;
    out = std::strtof(s.c_str(), &end);
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
#endif
}

struct Arity {
    const char* name;
    // Arguments expected after the command name; -1 never equals a count, so touch has to be
    // checked apart.
    int args;
    const char* usage;
};

constexpr Arity kCommands[] = {
    {"down", 2, "down X Y"},
    {"move", 2, "move X Y"},
    {"up", 0, "up"},
    {"tap", 2, "tap X Y"},
    // Two arguments to lift the finger, four to put it down or move it.
    {"touch", -1, "touch FINGER down|move X Y, or touch FINGER up"},
    {"click", 1, "click TAG_OR_PATH"},
    {"joystick", 2, "joystick H V"},
    {"key", 2, "key NAME down|up"},
    {"wheel", 2, "wheel X Y"},
    {"ad", 1, "ad finished|skipped|failed"},
    {"dump", 1, "dump PATH"},
    {"screenshot", 1, "screenshot PATH"},
    {"quit", 0, "quit"},
};

} // namespace

Script Script::parse(const std::string& text, const std::string& file) {
    Script script;
    script.file_ = file;
    std::istringstream in(text);
    std::string lineText;
    int lineNo = 0;
    while (std::getline(in, lineText)) {
        ++lineNo;
        // Splitting into words would skip the '\r' as a blank, but the error message quotes the
        // line whole.
        if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
        std::istringstream words(lineText);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        // Only a '#' that starts the first word makes a comment: in "5 up # lift" the last two
        // words count as arguments, and up, which takes none, is refused.
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& why) {
            throw Error(file + ":" + std::to_string(lineNo) + ": " + why + " in \"" + lineText + "\"");
        };
        Command c;
        c.line = lineNo;
        if (!toLong(w[0], c.frame) || c.frame < 1)
            fail("the line must start with a frame number of 1 or more");
        if (w.size() < 2) fail("missing command after the frame number");
        c.name = w[1];
        const Arity* arity = nullptr;
        for (const Arity& a : kCommands)
            if (c.name == a.name) arity = &a;
        if (!arity) fail("unknown command '" + c.name + "'");
        c.args.assign(w.begin() + 2, w.end());
        // A path may hold spaces ("click /Canvas/Crash Panel/Continue"): glue the rest back together.
        if ((c.name == "click" || c.name == "dump" || c.name == "screenshot") && c.args.size() > 1) {
            std::string joined = c.args[0];
            for (std::size_t i = 1; i < c.args.size(); ++i)
                joined += " " + c.args[i];
            c.args = {joined};
        }
        if (c.name == "touch") {
            // "7 touch 1 down 10 20" leaves four arguments, the position in the last two; "7 touch
            // 1 up" leaves two, and x and y stay 0.
            const bool lift = c.args.size() == 2 && c.args[1] == "up";
            const bool place = c.args.size() == 4 && (c.args[1] == "down" || c.args[1] == "move");
            if (!lift && !place) fail(std::string("expected ") + arity->usage);
            if (!toLong(c.args[0], c.finger) || c.finger < 0) fail("expected a finger number of 0 or more");
            if (place && (!toFloat(c.args[2], c.x) || !toFloat(c.args[3], c.y))) fail("expected two numbers");
        } else if (static_cast<int>(c.args.size()) != arity->args) {
            fail(std::string("expected ") + arity->usage);
        }
        if (c.name == "down" || c.name == "move" || c.name == "tap" || c.name == "joystick" ||
            c.name == "wheel") {
            if (!toFloat(c.args[0], c.x) || !toFloat(c.args[1], c.y)) fail("expected two numbers");
            if (c.name == "joystick" && (std::fabs(c.x) > 1.0f || std::fabs(c.y) > 1.0f))
                fail("joystick values lie in [-1, 1]");
        }
        if (c.name == "key" && c.args[1] != "down" && c.args[1] != "up") fail("expected key NAME down|up");
        if (c.name == "ad" && c.args[0] != "finished" && c.args[0] != "skipped" && c.args[0] != "failed")
            fail("expected ad finished|skipped|failed");
        script.commands_.push_back(std::move(c));
    }
    return script;
}

Script Script::load(const std::string& path) {
    // A folder opens like a file here and reads as nothing: an empty script, silently.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw Error(path + ": is a folder, not a script");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path + ": cannot read the script");
    std::ostringstream s;
    s << in.rdbuf();
    return parse(s.str(), path);
}

// Scans the whole list, since lines need not be in frame order. The pointers lead into commands_,
// so they must not outlive this Script.
std::vector<const Script::Command*> Script::at(long frame) const {
    std::vector<const Command*> out;
    for (const Command& c : commands_)
        if (c.frame == frame) out.push_back(&c);
    return out;
}

// The largest frame, not the last line's: frames 30 and 10 give 30. Parsed frames start at 1, so 0
// can only mean no commands.
long Script::lastFrame() const {
    long last = 0;
    for (const Command& c : commands_)
        last = c.frame > last ? c.frame : last;
    return last;
}

} // namespace app

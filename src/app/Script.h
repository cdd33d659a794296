#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace app {

/// A test or demo script: one command a line, "FRAME COMMAND ARGS"; frame 1 is the first frame.
/// Commands of a frame run in file order before that frame's input is polled. "down", "move", "up" and
/// "tap" work the mouse; "touch FINGER down X Y", "touch FINGER move X Y" and "touch FINGER up" work
/// fingers on a touch screen, several at once.
class Script {
public:
    struct Command {
        long frame = 0;
        std::string name;
        std::vector<std::string> args;
        float x = 0.0f, y = 0.0f; // down, move, tap, joystick, wheel, touch
        /// touch: which finger; args[1] says what it does ("down", "move" or "up").
        long finger = 0;
        int line = 0;
    };

    /// A malformed script; the message names the file and line.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// Parses script text; `file` names it in messages. Blank lines and lines starting with '#' are
    /// skipped. Throws Error.
    static Script parse(const std::string& text, const std::string& file);
    /// Reads and parses a file; throws Error when it cannot be read or is a folder.
    static Script load(const std::string& path);

    const std::vector<Command>& commands() const { return commands_; }
    /// The commands of one frame, in file order.
    std::vector<const Command*> at(long frame) const;
    /// The last frame any command names (0 for an empty script).
    long lastFrame() const;
    const std::string& file() const { return file_; }

private:
    std::vector<Command> commands_;
    std::string file_;
};

} // namespace app

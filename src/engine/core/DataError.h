#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/// Bad game data: a malformed or unknown scene, template or asset. The message names the file and what
/// is wrong; the program exits with code 3 when one reaches the top.
class DataError : public std::runtime_error {
public:
    explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace engine

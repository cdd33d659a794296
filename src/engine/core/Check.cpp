#include "engine/core/Check.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace engine {

void failCheck(const char* condition, const char* file, int line, const char* whatToDo) {
    // The path from src/ on is enough to find the line, whatever folder the build ran in.
    std::string_view where(file);
    if (auto at = where.rfind("src/"); at != std::string_view::npos) where.remove_prefix(at + 4);
    logError("broken rule at " + std::string(where) + ":" + std::to_string(line) + " (" + condition +
             "): " + whatToDo);
    std::abort();
}

} // namespace engine

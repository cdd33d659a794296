#pragma once

/// Stops the program when a rule that a header gives its callers is broken (a call made where it is not
/// allowed, a null where none is taken): writes the rule, where it was broken and what to do instead to
/// stderr, then aborts. It stays on in every build, the optimised ones too (unlike assert), and costs one
/// test while the rule holds. For bad data use DataError instead: data is the player's, rules are ours.
#define ENGINE_CHECK(condition, whatToDo)                                                                    \
    do {                                                                                                     \
        if (!(condition)) [[unlikely]]                                                                       \
            ::engine::failCheck(#condition, __FILE__, __LINE__, whatToDo);                                   \
    } while (false)

namespace engine {

/// What ENGINE_CHECK calls when its condition is false: "towsmash: error: broken rule at FILE:LINE
/// (CONDITION): WHAT TO DO" on stderr, then abort.
[[noreturn]] void failCheck(const char* condition, const char* file, int line, const char* whatToDo);

} // namespace engine

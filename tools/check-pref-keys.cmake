# Holds the game to its one table of preference keys (src/game/state/PrefKeys.h): a key written as a
# text where the store is called compiles, and a misspelt one silently reads its default. Run as
#   cmake -DSOURCE_DIR=<repository> [-DSTAMP=<file>] -P tools/check-pref-keys.cmake
# The build runs it before compiling the game. It fails naming every place, in src/game, src/app and the
# tools' C++, where a call of the store (getInt, getString, setInt, setString, has) is given a key with a
# string literal in it, whole ("coin") or built (tag + "IsBought"); and every place in src/game outside
# src/game/state/ that calls the store at all, since the keys of PrefKeys read and write it themselves.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check-pref-keys: pass -DSOURCE_DIR=<repository>")
endif()

set(sources "")
foreach(dir IN ITEMS src/game src/app tools)
  if(IS_DIRECTORY "${SOURCE_DIR}/${dir}")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endif()
endforeach()
list(SORT sources)

# Semicolons and brackets would split or join CMake's lists; they stand in as other characters.
string(ASCII 31 semi)
string(ASCII 29 open)
string(ASCII 30 close)
set(space "[ \t\r\n]*")
set(call "(\\.|->)${space}(getInt|getString|setInt|setString|has)${space}\\(")
# A literal in the first argument, before the first comma, closing bracket or end of statement; the
# match runs on to the literal's end, so the message shows the key.
set(literal_key "^${call}[^,)\"${semi}]*\"[^\"\n]*\"?")

# Appends to `problems` each call of the store in `text` (the file `f`) given a literal key, and with
# `any_call` every call of the store at all, each with its line.
function(find_calls f text any_call)
  set(found "")
  set(rest "${text}")
  set(line 1)
  while(TRUE)
    string(REGEX MATCH "${call}" hit "${rest}")
    if(hit STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "${hit}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks n)
    math(EXPR line "${line} + ${n}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(REGEX MATCH "${literal_key}" key "${rest}")
    if(NOT key STREQUAL "")
      string(REGEX REPLACE "[ \t\r\n]+" " " shown "${key}")
      string(REPLACE "${open}" "[" shown "${shown}")
      string(REPLACE "${close}" "]" shown "${shown}")
      list(APPEND found "${f}:${line}: ${shown}: a preference key written as a text, not a key of PrefKeys")
    elseif(any_call)
      string(REGEX REPLACE "[ \t\r\n]+" " " shown "${hit}")
      list(APPEND found "${f}:${line}: ${shown}: the store called by hand, not through a key of PrefKeys")
    endif()
    string(LENGTH "${hit}" len)
    string(SUBSTRING "${rest}" ${len} -1 rest)
    string(REGEX MATCHALL "\n" breaks "${hit}")
    list(LENGTH breaks n)
    math(EXPR line "${line} + ${n}")
  endwhile()
  set(problems ${problems} ${found} PARENT_SCOPE)
endfunction()

set(problems "")
foreach(f IN LISTS sources)
  file(READ "${SOURCE_DIR}/${f}" text)
  string(REPLACE ";" "${semi}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  # Comments may quote a call; a string holding "//" only hides the rest of its line.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  set(any_call FALSE)
  if(f MATCHES "^src/game/" AND NOT f MATCHES "^src/game/state/")
    set(any_call TRUE)
  endif()
  find_calls("${f}" "${text}" ${any_call})
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/check-report.cmake")
check_report(check-pref-keys "<n> place(s) reach the preferences around the table of keys (src/game/state/PrefKeys.h)"
             "${problems}")

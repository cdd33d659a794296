# Builds the .deb from BUILD_DIR, unpacks it into a scratch folder and plays the unpacked game there
# headless for a few frames, from another working directory, with sound rendered to a file, and once more
# as its desktop entry launches it, long enough to play from its menu by itself. Then checks
# the package's metadata with the Debian tools that are installed (appstreamcli, desktop-file-validate,
# lintian). Run by ctest: cmake -DBUILD_DIR=... -DVERSION=... -DAPP_ID=... -DCPACK=... -P PackageTest.cmake

set(scratch "${BUILD_DIR}/package-test")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

run("cpack" "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${scratch}/out")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${scratch}/out/towsmash_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${scratch}/out/*.deb")
  message(FATAL_ERROR "expected ${deb}, cpack made: ${made}")
endif()

# Its dependencies come from the libraries the program links.
run("dpkg-deb -f" dpkg-deb -f "${deb}" Depends)
foreach(lib IN ITEMS libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libbox2d libopenal1 libsqlite3-0 libstdc++6)
  string(FIND "${run_out}" "${lib}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Depends lacks ${lib}: ${run_out}")
  endif()
endforeach()

run("dpkg-deb -x" dpkg-deb -x "${deb}" "${scratch}/root")
set(root "${scratch}/root/usr")
foreach(f IN ITEMS games/towsmash share/games/towsmash/assets/scenes/build.json
                   share/games/towsmash/assets/sounds/GameMusic.wav share/games/towsmash/assets/fonts/DejaVuSans.ttf
                   share/games/towsmash/config/ads.json share/applications/${APP_ID}.desktop
                   share/metainfo/${APP_ID}.metainfo.xml share/icons/hicolor/scalable/apps/towsmash.svg
                   share/icons/hicolor/48x48/apps/towsmash.png share/man/man6/towsmash.6.gz
                   share/doc/towsmash/copyright share/doc/towsmash/changelog.gz)
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "the package lacks /usr/${f}")
  endif()
endforeach()

# The unpacked game plays from a working directory that is neither the source nor the build tree, and
# says nothing: a missing sound, font or configuration would be a warning.
file(MAKE_DIRECTORY "${scratch}/elsewhere")
run("the unpacked game" "${root}/games/towsmash" --headless --frames 90 --prefs "${scratch}/prefs.sqlite3"
    --audio-out "${scratch}/sound.wav" --dump "${scratch}/dump.json" WORKING_DIRECTORY "${scratch}/elsewhere")
if(NOT run_err STREQUAL "")
  message(FATAL_ERROR "the unpacked game said:\n${run_err}")
endif()
file(READ "${scratch}/dump.json" dump)
string(JSON scene GET "${dump}" scene name)
if(NOT scene STREQUAL "Main Menu")
  message(FATAL_ERROR "the unpacked game started in '${scene}'")
endif()
# The desktop entry's command is the installed program, found where Debian looks for games (/usr/games is
# on every user's PATH). Launched that way, with its menu left alone for a second, the game plays from
# the menu by itself: through the menu's own buttons into the endless arena, behind its banner.
file(STRINGS "${root}/share/applications/${APP_ID}.desktop" exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec_command "${exec_line}")
if(NOT exec_command STREQUAL "towsmash" OR NOT EXISTS "${root}/games/${exec_command}")
  message(FATAL_ERROR "the desktop entry runs '${exec_line}', which is not the package's games/towsmash")
endif()
run("the desktop entry's command" ${CMAKE_COMMAND} -E env "PATH=${root}/games:$ENV{PATH}"
    ${exec_command} --headless --attract 1 --frames 300 --prefs "${scratch}/prefs.sqlite3"
    --dump "${scratch}/launch.json" WORKING_DIRECTORY "${scratch}/elsewhere")
if(NOT run_err STREQUAL "")
  message(FATAL_ERROR "the game launched as the desktop entry does said:\n${run_err}")
endif()
file(READ "${scratch}/launch.json" launch)
string(JSON launched GET "${launch}" scene name)
string(FIND "${launch}" "\"/AttractBanner\"" banner)
if(NOT launched STREQUAL "Level Main" OR banner EQUAL -1)
  message(FATAL_ERROR "the game launched as the desktop entry does was in '${launched}' after five seconds, "
                      "not playing the endless arena by itself")
endif()

# The manual page tells of the menu and of the game playing itself when the menu is left alone.
execute_process(COMMAND gzip -dc "${root}/share/man/man6/towsmash.6.gz" OUTPUT_VARIABLE man)
foreach(words IN ITEMS "main menu" "attract mode" "Tap to play" "--attract")
  string(REPLACE "-" "\\-" roff "${words}")
  string(FIND "${man}" "${roff}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not mention '${words}'")
  endif()
endforeach()

file(SIZE "${scratch}/sound.wav" sound_bytes)
if(sound_bytes LESS 100000)
  message(FATAL_ERROR "the unpacked game rendered only ${sound_bytes} bytes of sound")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  run("appstreamcli validate" "${APPSTREAMCLI}" validate --no-net "${root}/share/metainfo/${APP_ID}.metainfo.xml")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  run("desktop-file-validate" "${DESKTOP_FILE_VALIDATE}" "${root}/share/applications/${APP_ID}.desktop")
endif()
find_program(LINTIAN lintian)
if(LINTIAN)
  run("lintian" "${LINTIAN}" --fail-on error "${deb}")
  message(STATUS "lintian:\n${run_out}")
endif()
file(REMOVE_RECURSE "${scratch}")

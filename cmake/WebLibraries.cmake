# The libraries of the browser build, compiled with emcc from Debian's source packages (fetched and
# patched by tools/web/fetch-sources.sh into TOWSMASH_WEB_DEPS). Each gets the target name its desktop
# package gives it, so the rest of the build does not know which kind of build it is.
#
# Each library is built from an explicit list of its sources rather than through its own build system:
# SDL2's CMake configure alone takes minutes under emcc, and every library here has a configuration
# that needs no probing (SDL2 ships SDL_config_emscripten.h; the others build with plain defines).

# Debian's emcc runs node when it links, and node finds emscripten's modules (acorn) only in Debian's
# node folder; tools/web.sh says so for the configure step, this for every later build of the tree.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

set(TOWSMASH_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Where tools/web/fetch-sources.sh put the sources")
set(deps "${TOWSMASH_WEB_DEPS}/src")
foreach(d IN ITEMS libsdl2 libsdl2-image libsdl2-ttf freetype box2d)
  if(NOT EXISTS "${deps}/${d}/.unpacked")
    message(FATAL_ERROR "${deps}/${d} is missing: run tools/web.sh, which fetches the Debian sources first")
  endif()
endforeach()
set(sqlite_amalgamation "${TOWSMASH_WEB_DEPS}/sqlite3-build/sqlite3.c")
if(NOT EXISTS "${sqlite_amalgamation}")
  message(FATAL_ERROR "${sqlite_amalgamation} is missing: run tools/web.sh, which makes it")
endif()

# Third-party code is not ours to warn about, and needs no C++ exceptions.
set(quiet -w)

# The game includes <SDL2/SDL.h>, as the desktop packages install it; SDL2_image and SDL2_ttf include
# "SDL.h". One folder of copies gives both spellings.
set(sdl_headers "${CMAKE_BINARY_DIR}/web-include")
file(GLOB sdl_public "${deps}/libsdl2/include/*.h")
file(COPY ${sdl_public} "${deps}/libsdl2-image/SDL_image.h" "${deps}/libsdl2-ttf/SDL_ttf.h"
     DESTINATION "${sdl_headers}/SDL2")

# --- SDL2 ----------------------------------------------------------------------------------------------
set(sdl "${deps}/libsdl2/src")
file(GLOB sdl_sources
  ${sdl}/*.c ${sdl}/atomic/*.c ${sdl}/audio/*.c ${sdl}/cpuinfo/*.c ${sdl}/dynapi/*.c ${sdl}/events/*.c
  ${sdl}/file/*.c ${sdl}/joystick/*.c ${sdl}/haptic/*.c ${sdl}/hidapi/*.c ${sdl}/libm/*.c ${sdl}/locale/*.c
  ${sdl}/misc/*.c ${sdl}/power/*.c ${sdl}/render/*.c ${sdl}/render/opengles2/*.c ${sdl}/render/software/*.c
  ${sdl}/sensor/*.c ${sdl}/stdlib/*.c ${sdl}/thread/*.c ${sdl}/timer/*.c ${sdl}/video/*.c
  ${sdl}/video/yuv2rgb/*.c
  # What SDL_config_emscripten.h selects.
  ${sdl}/audio/emscripten/*.c ${sdl}/audio/disk/*.c ${sdl}/audio/dummy/*.c ${sdl}/video/emscripten/*.c
  ${sdl}/joystick/emscripten/*.c ${sdl}/power/emscripten/*.c ${sdl}/filesystem/emscripten/*.c
  ${sdl}/locale/emscripten/*.c ${sdl}/misc/emscripten/*.c ${sdl}/timer/unix/*.c ${sdl}/loadso/dlopen/*.c
  ${sdl}/haptic/dummy/*.c ${sdl}/sensor/dummy/*.c ${sdl}/thread/generic/*.c)
add_library(web_sdl2 STATIC ${sdl_sources})
target_include_directories(web_sdl2 PRIVATE "${deps}/libsdl2/include" "${sdl}")
target_include_directories(web_sdl2 SYSTEM PUBLIC "${sdl_headers}" "${sdl_headers}/SDL2")
target_compile_options(web_sdl2 PRIVATE ${quiet})
add_library(SDL2::SDL2 ALIAS web_sdl2)

# --- SDL2_image: its own SVG (nanosvg) and PNG (stb_image; miniz for saving) code, no system libraries --
file(GLOB image_sources "${deps}/libsdl2-image/IMG*.c")
list(FILTER image_sources EXCLUDE REGEX "IMG_WIC\\.c$")
add_library(web_sdl2_image STATIC ${image_sources})
target_compile_definitions(web_sdl2_image PRIVATE LOAD_SVG LOAD_PNG USE_STBIMAGE)
target_compile_options(web_sdl2_image PRIVATE ${quiet})
target_link_libraries(web_sdl2_image PUBLIC web_sdl2)
add_library(SDL2_image::SDL2_image ALIAS web_sdl2_image)

# --- FreeType, the modules of its default configuration --------------------------------------------------
set(ft "${deps}/freetype/src")
add_library(web_freetype STATIC
  ${ft}/autofit/autofit.c ${ft}/base/ftbase.c ${ft}/base/ftbbox.c ${ft}/base/ftbdf.c ${ft}/base/ftbitmap.c
  ${ft}/base/ftcid.c ${ft}/base/ftdebug.c ${ft}/base/ftfstype.c ${ft}/base/ftgasp.c ${ft}/base/ftglyph.c
  ${ft}/base/ftgxval.c ${ft}/base/ftinit.c ${ft}/base/ftmm.c ${ft}/base/ftotval.c ${ft}/base/ftpatent.c
  ${ft}/base/ftpfr.c ${ft}/base/ftstroke.c ${ft}/base/ftsynth.c ${ft}/base/ftsystem.c ${ft}/base/fttype1.c
  ${ft}/base/ftwinfnt.c ${ft}/bdf/bdf.c ${ft}/cache/ftcache.c ${ft}/cff/cff.c ${ft}/cid/type1cid.c
  ${ft}/gzip/ftgzip.c ${ft}/lzw/ftlzw.c ${ft}/pcf/pcf.c ${ft}/pfr/pfr.c ${ft}/psaux/psaux.c
  ${ft}/pshinter/pshinter.c ${ft}/psnames/psnames.c ${ft}/raster/raster.c ${ft}/sdf/sdf.c ${ft}/sfnt/sfnt.c
  ${ft}/smooth/smooth.c ${ft}/svg/svg.c ${ft}/truetype/truetype.c ${ft}/type1/type1.c ${ft}/type42/type42.c
  ${ft}/winfonts/winfnt.c)
target_compile_definitions(web_freetype PRIVATE FT2_BUILD_LIBRARY)
target_include_directories(web_freetype SYSTEM PUBLIC "${deps}/freetype/include")
target_compile_options(web_freetype PRIVATE ${quiet})

# --- SDL2_ttf, without HarfBuzz (the game draws Latin text only) ------------------------------------------
add_library(web_sdl2_ttf STATIC "${deps}/libsdl2-ttf/SDL_ttf.c")
target_compile_definitions(web_sdl2_ttf PRIVATE TTF_USE_HARFBUZZ=0)
target_compile_options(web_sdl2_ttf PRIVATE ${quiet})
target_link_libraries(web_sdl2_ttf PUBLIC web_sdl2 PRIVATE web_freetype)
add_library(SDL2_ttf::SDL2_ttf ALIAS web_sdl2_ttf)

# --- Box2D ---------------------------------------------------------------------------------------------
file(GLOB_RECURSE box2d_sources "${deps}/box2d/src/*.cpp")
add_library(web_box2d STATIC ${box2d_sources})
target_include_directories(web_box2d SYSTEM PUBLIC "${deps}/box2d/include")
target_include_directories(web_box2d PRIVATE "${deps}/box2d/src")
target_compile_options(web_box2d PRIVATE ${quiet})
add_library(box2d::box2d ALIAS web_box2d)

# --- SQLite: the amalgamation made from Debian's source tree -------------------------------------------
# One thread, so no checkpoint thread is ever started; a rollback journal, so every committed write
# leaves one complete database file for the page to copy into IndexedDB.
add_library(web_sqlite3 STATIC "${sqlite_amalgamation}")
target_compile_definitions(web_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_WAL SQLITE_OMIT_LOAD_EXTENSION
                                               SQLITE_OMIT_DEPRECATED SQLITE_DQS=0)
target_include_directories(web_sqlite3 SYSTEM PUBLIC "${TOWSMASH_WEB_DEPS}/sqlite3-build")
# Optimised for size: the game writes a preference now and then, and the 8 MB file compiles in half
# the time (and to 40% less code) than at -O3.
target_compile_options(web_sqlite3 PRIVATE ${quiet} -Os)
add_library(SQLite::SQLite3 ALIAS web_sqlite3)

# --- OpenAL: emscripten's own, on Web Audio --------------------------------------------------------------
add_library(web_openal INTERFACE)
target_link_libraries(web_openal INTERFACE openal)
add_library(OpenAL::OpenAL ALIAS web_openal)

# --- header-only: nlohmann-json and CLI11 from Debian's packages on the build machine --------------------
# Only their own folders go on the include path, never /usr/include, so no host header reaches emcc.
set(host_headers "${CMAKE_BINARY_DIR}/host-include")
foreach(h IN ITEMS nlohmann CLI)
  if(NOT EXISTS /usr/include/${h})
    message(FATAL_ERROR "/usr/include/${h} is missing: install nlohmann-json3-dev and libcli11-dev "
                        "(tools/install-deps.sh)")
  endif()
  file(COPY /usr/include/${h} DESTINATION "${host_headers}")
endforeach()
add_library(web_json INTERFACE)
target_include_directories(web_json SYSTEM INTERFACE "${host_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS web_json)
add_library(CLI11::CLI11 ALIAS web_json)
# Engine headers include <nlohmann/json_fwd.hpp>, found on the desktop in /usr/include by everything.
include_directories(SYSTEM "${host_headers}")

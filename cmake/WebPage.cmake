# The browser build's program and page: towsmash.js, towsmash.wasm, towsmash.data (the assets and the
# fonts, unpacked into the page's file system), soundgen.js and soundgen.wasm (the worker that makes
# the sound clips while the game downloads) and index.html, all in TOWSMASH_WEB_SITE, a folder any
# static web server can serve as it is.

set(TOWSMASH_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the browser build's page is written")

add_executable(towsmash src/app/WebMain.cpp)
# A page has no program file to find an installed game's data from; the game's data is the page's
# /assets, /generated and /config.
target_compile_definitions(towsmash_app PRIVATE TOWSMASH_DATA_FROM_PROGRAM=".")
target_link_libraries(towsmash PRIVATE towsmash_app towsmash_game towsmash_engine)
add_dependencies(towsmash towsmash_fonts)

file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set(web_shell "${CMAKE_SOURCE_DIR}/web/shell.js")
set(web_storage "${CMAKE_SOURCE_DIR}/web/storage.js")
set(web_library "${CMAKE_SOURCE_DIR}/web/library.js")
set_target_properties(towsmash PROPERTIES
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY "${TOWSMASH_WEB_SITE}"
  LINK_DEPENDS "${web_shell};${web_storage};${web_library};${web_assets};${TOWSMASH_FONT_FILES}")
target_link_options(towsmash PRIVATE
  # Binaryen's -O3 over the whole program takes twice as long as -O2 for a module of the same size.
  -O2
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The preferences live in IndexedDB (web/storage.js); the page reaches the file system for that.
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  "--pre-js=${web_shell}"
  "--pre-js=${web_storage}"
  "--js-library=${web_library}"
  "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
  "--preload-file=${TOWSMASH_GENERATED_ASSETS}/fonts@/generated/fonts"
  "--preload-file=${CMAKE_SOURCE_DIR}/config/ads.json@/config/ads.json"
  "--exclude-file=*.md")

add_custom_command(
  OUTPUT "${TOWSMASH_WEB_SITE}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html" "${TOWSMASH_WEB_SITE}/index.html"
  DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html"
  COMMENT "Copying the page")
add_custom_target(towsmash_page ALL DEPENDS "${TOWSMASH_WEB_SITE}/index.html")

# Some 10 MB of WAV clips are made in the page rather than downloaded, in a worker of their own.
add_executable(towsmash_soundgen_worker tools/soundgen/SoundGen.cpp tools/soundgen/WebWorker.cpp)
set_target_properties(towsmash_soundgen_worker PROPERTIES
  OUTPUT_NAME soundgen
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY "${TOWSMASH_WEB_SITE}")
target_link_options(towsmash_soundgen_worker PRIVATE -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1)
add_dependencies(towsmash towsmash_soundgen_worker)

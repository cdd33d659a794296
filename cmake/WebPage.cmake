# The browser build's program and page: towsmash.js, towsmash.wasm, towsmash.data (the assets and the
# fonts, unpacked into the page's file system), soundgen.js and soundgen.wasm (the worker that makes
# the sound clips once the menu shows), index.html, the web app manifest and its icons, and sw.js (the
# service worker that keeps all of these for offline play), all in TOWSMASH_WEB_SITE, a folder any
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
  OUTPUT "${TOWSMASH_WEB_SITE}/index.html" "${TOWSMASH_WEB_SITE}/page.js" "${TOWSMASH_WEB_SITE}/manifest.webmanifest"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/page.js"
          "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest" "${TOWSMASH_WEB_SITE}"
  DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/page.js"
          "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest"
  COMMENT "Copying the page")

# The manifest's icons, drawn from the game's own icon by tools/iconrender (a program of this machine,
# which tools/web.sh builds: this tree compiles for the browser).
set(TOWSMASH_ICON_RENDER "" CACHE FILEPATH "tools/iconrender built for this machine (tools/web.sh builds it)")
if(NOT TOWSMASH_ICON_RENDER)
  message(FATAL_ERROR "TOWSMASH_ICON_RENDER is not set: build the page with tools/web.sh, which builds "
                      "tools/iconrender/IconRender.cpp for this machine and passes it")
endif()
set(web_icons "${CMAKE_BINARY_DIR}/web-icons")
set(web_icon_files "${TOWSMASH_WEB_SITE}/icon-192.png" "${TOWSMASH_WEB_SITE}/icon-512.png"
                   "${TOWSMASH_WEB_SITE}/icon-maskable-512.png")
add_custom_command(
  OUTPUT ${web_icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${web_icons}/any" "${web_icons}/maskable"
  COMMAND "${TOWSMASH_ICON_RENDER}" "${CMAKE_SOURCE_DIR}/packaging/towsmash.svg" "${web_icons}/any" 192 512
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/packaging/towsmash.svg -DOUT=${web_icons}/maskable.svg
          -P "${CMAKE_SOURCE_DIR}/tools/web/maskable-icon.cmake"
  COMMAND "${TOWSMASH_ICON_RENDER}" "${web_icons}/maskable.svg" "${web_icons}/maskable" 512
  COMMAND ${CMAKE_COMMAND} -E copy "${web_icons}/any/192x192.png" "${TOWSMASH_WEB_SITE}/icon-192.png"
  COMMAND ${CMAKE_COMMAND} -E copy "${web_icons}/any/512x512.png" "${TOWSMASH_WEB_SITE}/icon-512.png"
  COMMAND ${CMAKE_COMMAND} -E copy "${web_icons}/maskable/512x512.png" "${TOWSMASH_WEB_SITE}/icon-maskable-512.png"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/towsmash.svg" "${CMAKE_SOURCE_DIR}/tools/web/maskable-icon.cmake"
          "${TOWSMASH_ICON_RENDER}"
  COMMENT "Drawing the web app's icons")

# The service worker, made last: it lists every other file of the build with its SHA-256.
find_program(TOWSMASH_NODE node REQUIRED)
set(web_files index.html page.js manifest.webmanifest icon-192.png icon-512.png icon-maskable-512.png towsmash.js
              towsmash.wasm towsmash.data soundgen.js soundgen.wasm)
add_custom_command(
  OUTPUT "${TOWSMASH_WEB_SITE}/sw.js"
  COMMAND "${TOWSMASH_NODE}" "${CMAKE_SOURCE_DIR}/tools/web/stamp.mjs" "${CMAKE_SOURCE_DIR}/web/sw.js"
          "${TOWSMASH_WEB_SITE}" ${web_files}
  DEPENDS "${CMAKE_SOURCE_DIR}/web/sw.js" "${CMAKE_SOURCE_DIR}/tools/web/stamp.mjs"
          "${TOWSMASH_WEB_SITE}/index.html" "${TOWSMASH_WEB_SITE}/page.js"
          "${TOWSMASH_WEB_SITE}/manifest.webmanifest" ${web_icon_files}
          towsmash towsmash_soundgen_worker $<TARGET_FILE:towsmash> $<TARGET_FILE:towsmash_soundgen_worker>
  COMMENT "Stamping the service worker with the build's files")
add_custom_target(towsmash_page ALL DEPENDS "${TOWSMASH_WEB_SITE}/sw.js")

# Some 10 MB of WAV clips are made in the page rather than downloaded, in a worker of their own.
add_executable(towsmash_soundgen_worker tools/soundgen/SoundGen.cpp tools/soundgen/WebWorker.cpp)
set_target_properties(towsmash_soundgen_worker PROPERTIES
  OUTPUT_NAME soundgen
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY "${TOWSMASH_WEB_SITE}")
target_link_options(towsmash_soundgen_worker PRIVATE -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1)
add_dependencies(towsmash towsmash_soundgen_worker)

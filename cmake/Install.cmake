# --- Installed like a Debian game, and packaged as a .deb ---------------------------------------------------
# `cmake --install` lays the game out the way Debian lays out games: the program in games/, its data
# (assets, generated sounds, fonts, config/ads.json) in share/games/towsmash/, a desktop entry, an icon in
# the hicolor theme (the SVG and PNGs made from it here), AppStream metadata and a manual page in section 6.
# The program finds its data from where it lies (TOWSMASH_DATA_FROM_PROGRAM), so the installed game runs
# from any working directory and an unpacked package runs where it was unpacked.
#
# `cpack` (or the `package` target) builds towsmash_<version>_<arch>.deb for /usr, its dependencies worked
# out by dpkg-shlibdeps from the libraries the program links.

set(TOWSMASH_INSTALL_BINDIR "games" CACHE STRING "Where the program is installed, under the prefix")
set(TOWSMASH_INSTALL_DATADIR "share/games/towsmash" CACHE STRING "Where the game's data is installed, under the prefix")
file(RELATIVE_PATH TOWSMASH_DATA_FROM_PROGRAM "/${TOWSMASH_INSTALL_BINDIR}" "/${TOWSMASH_INSTALL_DATADIR}")
target_compile_definitions(towsmash_app PRIVATE TOWSMASH_DATA_FROM_PROGRAM="${TOWSMASH_DATA_FROM_PROGRAM}")

set(TOWSMASH_APP_ID "org.towsmash.TowSmash")
set(TOWSMASH_PACKAGING "${CMAKE_BINARY_DIR}/packaging")

# The icon's PNG sizes, drawn from the SVG by the same SDL2_image rasteriser the game draws its sprites with.
set(TOWSMASH_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(towsmash_iconrender tools/iconrender/IconRender.cpp)
target_link_libraries(towsmash_iconrender PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
set(TOWSMASH_ICON_FILES "")
foreach(s IN LISTS TOWSMASH_ICON_SIZES)
  list(APPEND TOWSMASH_ICON_FILES "${TOWSMASH_PACKAGING}/icons/${s}x${s}.png")
endforeach()
add_custom_command(
  OUTPUT ${TOWSMASH_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${TOWSMASH_PACKAGING}/icons"
  COMMAND towsmash_iconrender "${CMAKE_SOURCE_DIR}/packaging/towsmash.svg" "${TOWSMASH_PACKAGING}/icons"
          ${TOWSMASH_ICON_SIZES}
  DEPENDS towsmash_iconrender packaging/towsmash.svg
  COMMENT "Drawing the icon's PNG sizes")

# The version goes into the manual page, the AppStream release and the package changelog.
configure_file(packaging/towsmash.6.in "${TOWSMASH_PACKAGING}/towsmash.6" @ONLY)
configure_file(packaging/changelog.in "${TOWSMASH_PACKAGING}/changelog" @ONLY)
configure_file(packaging/${TOWSMASH_APP_ID}.metainfo.xml.in "${TOWSMASH_PACKAGING}/${TOWSMASH_APP_ID}.metainfo.xml"
               @ONLY)

# The fonts' copyright and licence, as the Debian package they come from states them.
set(TOWSMASH_FONT_COPYRIGHT_FILE "/usr/share/doc/fonts-dejavu-core/copyright" CACHE FILEPATH
    "The Debian copyright file of the fonts the game ships")
if(EXISTS "${TOWSMASH_FONT_COPYRIGHT_FILE}")
  file(READ "${TOWSMASH_FONT_COPYRIGHT_FILE}" fonts_copyright)
  # Its first files paragraph, without the "Files:" line: the Copyright and License fields.
  string(REGEX MATCH "\nFiles: \\*\n(Copyright:[^\n]*\n([ \t][^\n]*\n)*License:[^\n]*\n([ \t][^\n]*\n)*)" _ "${fonts_copyright}")
  string(STRIP "${CMAKE_MATCH_1}" TOWSMASH_FONT_COPYRIGHT)
endif()
if(NOT TOWSMASH_FONT_COPYRIGHT)
  message(WARNING "${TOWSMASH_FONT_COPYRIGHT_FILE} gives no copyright paragraph for the fonts: the package's "
                  "copyright file will lack their licence")
  set(TOWSMASH_FONT_COPYRIGHT "Copyright: see the fonts' own distribution\nLicense: unknown")
endif()
configure_file(packaging/copyright.in "${TOWSMASH_PACKAGING}/copyright" @ONLY)

# Debian keeps manual pages and changelogs compressed, without a name or time stamp inside.
foreach(doc IN ITEMS towsmash.6 changelog)
  add_custom_command(
    OUTPUT "${TOWSMASH_PACKAGING}/gz/${doc}.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${TOWSMASH_PACKAGING}/${doc}" "${TOWSMASH_PACKAGING}/gz/${doc}"
    COMMAND gzip -9nf "${TOWSMASH_PACKAGING}/gz/${doc}"
    DEPENDS "${TOWSMASH_PACKAGING}/${doc}"
    COMMENT "Compressing ${doc}")
endforeach()
add_custom_target(towsmash_packaging ALL
  DEPENDS ${TOWSMASH_ICON_FILES} "${TOWSMASH_PACKAGING}/gz/towsmash.6.gz" "${TOWSMASH_PACKAGING}/gz/changelog.gz")

install(TARGETS towsmash RUNTIME DESTINATION "${TOWSMASH_INSTALL_BINDIR}")
install(DIRECTORY assets/ DESTINATION "${TOWSMASH_INSTALL_DATADIR}/assets" PATTERN "README.md" EXCLUDE)
install(DIRECTORY "${TOWSMASH_GENERATED_ASSETS}/" DESTINATION "${TOWSMASH_INSTALL_DATADIR}/assets")
install(FILES config/ads.json DESTINATION "${TOWSMASH_INSTALL_DATADIR}/config")
install(FILES packaging/${TOWSMASH_APP_ID}.desktop DESTINATION share/applications)
install(FILES "${TOWSMASH_PACKAGING}/${TOWSMASH_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(FILES packaging/towsmash.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(s IN LISTS TOWSMASH_ICON_SIZES)
  install(FILES "${TOWSMASH_PACKAGING}/icons/${s}x${s}.png" DESTINATION share/icons/hicolor/${s}x${s}/apps
          RENAME towsmash.png)
endforeach()
install(FILES "${TOWSMASH_PACKAGING}/gz/towsmash.6.gz" DESTINATION share/man/man6)
install(FILES "${TOWSMASH_PACKAGING}/copyright" "${TOWSMASH_PACKAGING}/gz/changelog.gz" DESTINATION share/doc/towsmash)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME towsmash)
set(CPACK_PACKAGE_VENDOR "The Tow Smash developers")
set(CPACK_PACKAGE_CONTACT "Tow Smash developers <towsmash@towsmash.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "arcade game: tow a heavy ball and smash every enemy it touches
Your vehicle always drives forward; steer it with the on-screen joystick, the
keyboard or a gamepad, or by holding the mouse on either half of the window.
A rope trails behind it and tows a heavy ball that smashes every enemy it
touches, while the vehicle itself must keep clear of them and of the red
chasers that hunt it. The endless arena brings ever larger waves; coins buy
other vehicles, one of which swings round the point you hold.")
include(CPack)

# A test builds the package, unpacks it into a scratch folder and plays the unpacked game there. Only the
# optimised build runs it: the package is made from what `cmake --install` would install.
if(TOWSMASH_TESTS AND NOT TOWSMASH_SANITIZE AND NOT TOWSMASH_FUZZ)
  add_test(NAME Package.TheDebPackageInstallsAGameThatPlaysFromWhereverItIsUnpacked
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
            -DAPP_ID=${TOWSMASH_APP_ID} -DCPACK=${CMAKE_CPACK_COMMAND}
            -P ${CMAKE_SOURCE_DIR}/tests/package/PackageTest.cmake)
  set_tests_properties(Package.TheDebPackageInstallsAGameThatPlaysFromWhereverItIsUnpacked PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy" TIMEOUT 600)
endif()

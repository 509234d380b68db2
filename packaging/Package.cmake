# The Debian package: `cpack` in a build folder writes frostclimb_<version>_<arch>.deb with the
# game, frostclimb-prefs and frostclimb-board in /usr/bin, the data folder the game finds from
# its executable (/usr/share/frostclimb), the desktop entry, the icons and, once scripts/web has
# made it, the browser build.

# The icons, resampled from the game's own picture of the demo content server (160 x 160) to the
# sizes that icon themes look in.
set(FROSTCLIMB_ICON_SIZES 48 64 128 256)
if(TARGET frostclimb-assetgen)
  add_executable(frostclimb-icon ${CMAKE_CURRENT_LIST_DIR}/IconScale.cpp)
  target_link_libraries(frostclimb-icon PRIVATE SDL2::SDL2 PkgConfig::SDL2IMAGE)
  set(icon_source ${FROSTCLIMB_SERVER_BUILD_DIR}/ourgames/frostclimb.png)
  set(icon_files)
  foreach(size IN LISTS FROSTCLIMB_ICON_SIZES)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/frostclimb.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND frostclimb-icon ${icon_source} ${size} ${icon}
      DEPENDS frostclimb-icon ${FROSTCLIMB_SERVER_BUILD_DIR}/.stamp
      COMMENT "Making the ${size} x ${size} icon"
      VERBATIM)
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(frostclimb_icons ALL DEPENDS ${icon_files})
  add_dependencies(frostclimb_icons frostclimb_assets)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/frostclimb.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The browser build, when scripts/web has made one, where the board server looks for it
# (/usr/share/frostclimb/web, served at /play).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/build/web/ DESTINATION ${FROSTCLIMB_INSTALL_SHARE}/web
        OPTIONAL)

set(FROSTCLIMB_PACKAGE_VERSION "0.1.0" CACHE STRING "The Debian package's version")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME frostclimb)
set(CPACK_PACKAGE_VERSION ${FROSTCLIMB_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "Frostclimb developers <games@frostclimb.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-finger arcade climber")
set(CPACK_PACKAGE_DESCRIPTION
    "Tap to jump up through the ice of the line above while the character walks on its own.
Comes with frostclimb-prefs, which reads and changes the saved data, and
frostclimb-board, the leaderboard server that replays every submitted play.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The DEB generator installs with DESTDIR and this prefix, so the demo server's documents are
# written with their installed file:// addresses (CPACK_SET_DESTDIR would put them in
# CMAKE_INSTALL_PREFIX, /usr/local, instead).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Linked libraries come from dpkg-shlibdeps. SDL_image, SDL_mixer and libcurl are opened with
# dlopen (ImageLib, MixerLib, CurlLib), so it cannot see them; the fonts are read from the paths
# of these Debian packages (TextRasterizer).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-image-2.0-0, libsdl2-mixer-2.0-0, libcurl4, fonts-dejavu-core, fonts-droid-fallback, fonts-nanum")
include(CPack)

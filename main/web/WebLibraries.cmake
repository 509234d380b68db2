# The libraries of the browser build, from FROSTCLIMB_WEB_LIBS (scripts/web builds them), under
# the names the desktop build finds them by. Each is linked by its archive's path: a bare
# -lSDL2_mixer would be taken for emscripten's own port.
if(NOT FROSTCLIMB_WEB_LIBS OR NOT EXISTS "${FROSTCLIMB_WEB_LIBS}/lib/libSDL2.a")
  message(FATAL_ERROR "FROSTCLIMB_WEB_LIBS must name the folder scripts/web built the libraries in")
endif()
set(WEB_LIB "${FROSTCLIMB_WEB_LIBS}/lib")
set(WEB_INCLUDE "${FROSTCLIMB_WEB_LIBS}/include")

function(frostclimb_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(archives)
  foreach(archive IN LISTS ARGN)
    list(APPEND archives "${WEB_LIB}/${archive}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${archives}"
                        INTERFACE_INCLUDE_DIRECTORIES "${WEB_INCLUDE};${WEB_INCLUDE}/SDL2")
endfunction()

frostclimb_web_library(SDL2::SDL2 libSDL2.a)
frostclimb_web_library(PkgConfig::SDL2TTF libSDL2_ttf.a libharfbuzz.a libfreetype.a libz.a)
frostclimb_web_library(PkgConfig::SDL2IMAGE libSDL2_image.a libpng16.a libjpeg.a libz.a)
frostclimb_web_library(PkgConfig::SDL2MIXER libSDL2_mixer.a)
frostclimb_web_library(PkgConfig::SDL2X libSDL2_image.a libSDL2_ttf.a)
frostclimb_web_library(box2d::box2d libbox2d.a)
frostclimb_web_library(SQLite::SQLite3 libsqlite3.a)
frostclimb_web_library(OpenSSL::Crypto libcrypto.a)
frostclimb_web_library(nlohmann_json::nlohmann_json)
# No curl in the browser: its header is not wanted either (platform/web fetches).
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
set_target_properties(Threads::Threads PROPERTIES INTERFACE_COMPILE_OPTIONS "-pthread"
                      INTERFACE_LINK_OPTIONS "-pthread")
# The game's threads (the host's interface thread, the store's retries, the board's lanes) are
# real ones: every object is built for shared memory.
add_compile_options(-pthread)
add_link_options(-pthread)

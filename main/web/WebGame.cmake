# The page: frostclimb.js, .wasm, .worker.js and .data (the generated assets, the shipped texts
# and the demo content server, under /frostclimb as BuildSettings names them), and index.html.
set(FROSTCLIMB_WEB_ASSETS "" CACHE PATH "The native build's generated assets (build/release/assets)")
set(FROSTCLIMB_WEB_SERVER "" CACHE PATH "The demo content server written for file:///frostclimb/server/")
foreach(dir FROSTCLIMB_WEB_ASSETS FROSTCLIMB_WEB_SERVER)
  if(NOT IS_DIRECTORY "${${dir}}")
    message(FATAL_ERROR "${dir} must name a folder (scripts/web sets it)")
  endif()
endforeach()

add_executable(frostclimb main/web/Main.cpp)
# The desktop opens SDL_image and SDL_mixer when first needed; the page has them linked in.
target_link_libraries(frostclimb PRIVATE frostclimb_app PkgConfig::SDL2IMAGE PkgConfig::SDL2MIXER)
set(WEB_DATA
  "${FROSTCLIMB_WEB_ASSETS}@/frostclimb/assets"
  "${CMAKE_SOURCE_DIR}/content/assets@/frostclimb/content/assets"
  "${FROSTCLIMB_WEB_SERVER}@/frostclimb/server")
# The fonts the text is drawn with, at the paths the desktop finds them at (TextRasterizer).
foreach(font dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf droid/DroidSansFallbackFull.ttf
             nanum/NanumGothic.ttf nanum/NanumGothicBold.ttf)
  list(APPEND WEB_DATA "/usr/share/fonts/truetype/${font}@/usr/share/fonts/truetype/${font}")
endforeach()
set(WEB_LINK
  -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=['callMain','FS','IDBFS']
    # SDL's audio resumes the browser's audio at the first touch (the browser wants one); the list is
  # in a file since its "$" names do not pass through the build tool's command line.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/main/web/LibraryFunctions.json"
  # The host's interface thread, the store's retries, the board's lanes and the picture
  # worker start at once: their workers are made before the game starts.
  -sPTHREAD_POOL_SIZE=8
  -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1GB -Wno-pthreads-mem-growth
  -sENVIRONMENT=web,worker
  "SHELL:--exclude-file \"*/.stamp\"")
foreach(entry IN LISTS WEB_DATA)
  list(APPEND WEB_LINK "SHELL:--preload-file \"${entry}\"")
endforeach()
target_link_options(frostclimb PRIVATE ${WEB_LINK})
set(FROSTCLIMB_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is written")
set_target_properties(frostclimb PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${FROSTCLIMB_WEB_OUT}")
configure_file(${CMAKE_SOURCE_DIR}/main/web/index.html ${FROSTCLIMB_WEB_OUT}/index.html COPYONLY)

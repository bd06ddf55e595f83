# The browser build (emcmake cmake, driven by scripts/build-web): the same game modules on
# libraries built for WebAssembly into TOVO_WEB_PREFIX, with the browser's own versions of
# the platform pieces a page does differently (HTTP, reachability, desktop helpers, the
# frame loop). No tools, tests or benchmarks: those are the desktop build's.
if(NOT TOVO_WEB_PREFIX)
  message(FATAL_ERROR "TOVO_WEB_PREFIX must name the folder of the libraries built for the browser")
endif()

# The browser toolchain's coroutines still warn that they are experimental.
set(TOVO_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers
    -Wno-deprecated-experimental-coroutine -Wno-unknown-pragmas)
configure_file(src/platform/engine/Version.h.in ${CMAKE_BINARY_DIR}/generated/engine/Version.h @ONLY)

# Threads need shared memory, so every object is compiled for it.
add_compile_options(-pthread)
add_link_options(-pthread)

add_library(tovo_web_deps INTERFACE)
target_include_directories(tovo_web_deps INTERFACE ${TOVO_WEB_PREFIX}/include ${TOVO_WEB_PREFIX}/include/SDL2)
target_link_directories(tovo_web_deps INTERFACE ${TOVO_WEB_PREFIX}/lib)
target_link_libraries(tovo_web_deps INTERFACE SDL2_ttf freetype SDL2_image SDL2 sndfile FLAC opus vorbisenc
                      vorbisfile vorbis ogg mpg123 sqlite3 fmt)

set(web_excluded
    src/platform/net/HttpClient.cpp src/platform/net/HttpRequest.cpp src/platform/net/HttpTransfer.cpp
    src/platform/net/HttpWorker.cpp src/platform/net/Network.cpp
    src/platform/plugin/DesktopHelpers.cpp src/platform/plugin/DesktopPicker.cpp
    src/platform/plugin/DesktopUtils.cpp src/platform/plugin/PortalFileChooser.cpp
    src/platform/render/FontLookup.cpp
    src/app/GameApp.cpp src/app/main.cpp)
list(TRANSFORM web_excluded PREPEND ${CMAKE_SOURCE_DIR}/)

set(web_srcs)
foreach(d src/platform src/analysis src/data src/gameplay src/ui src/rewards src/native)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
  list(APPEND web_srcs ${found})
endforeach()
file(GLOB app_found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp ${CMAKE_SOURCE_DIR}/src/app/web/*.cpp)
list(APPEND web_srcs ${app_found})
list(REMOVE_ITEM web_srcs ${web_excluded})

add_executable(tovo ${web_srcs})
set_target_properties(tovo PROPERTIES SUFFIX ".js")
target_include_directories(tovo SYSTEM BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/compat)
target_include_directories(tovo PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(tovo PRIVATE ${TOVO_WARNINGS} -include ${CMAKE_SOURCE_DIR}/src/platform/web/compat/WebLibc.h)
target_link_libraries(tovo PRIVATE tovo_web_deps)
find_package(nlohmann_json REQUIRED)
target_link_libraries(tovo PRIVATE nlohmann_json::nlohmann_json)

# The data pack (fonts at the paths the game looks in) is made by scripts/build-web.
set(TOVO_WEB_PACK "" CACHE STRING "--preload-file arguments for the data pack")
target_link_options(tovo PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456 -sMAXIMUM_MEMORY=2147483648
  -sPTHREAD_POOL_SIZE=12 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS,ccall,cwrap,callMain] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker -sPTHREAD_POOL_SIZE_STRICT=2
  # SDL calls these from its audio code; the toolchain leaves them out unless asked.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-funcs.json
  ${TOVO_WEB_PACK})

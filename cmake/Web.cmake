# The browser build (emscripten): WebAssembly for the page and for node.
#
# The header-only libraries come from the host's Debian packages, seen through a folder of links
# so the host's /usr/include (glibc's headers) never mixes with emscripten's own. SDL2 is built for
# the browser from Debian's source package by scripts/web.sh and found through LR_WEB_SDL_DIR.

set(LR_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${LR_WEB_INCLUDE})
foreach(dir glm nlohmann stb CLI)
  if(NOT EXISTS ${LR_WEB_INCLUDE}/${dir} AND EXISTS /usr/include/${dir})
    file(CREATE_LINK /usr/include/${dir} ${LR_WEB_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
foreach(dep glm nlohmann CLI)
  if(NOT EXISTS ${LR_WEB_INCLUDE}/${dep})
    message(FATAL_ERROR "${dep} headers not found in /usr/include (scripts/setup.sh installs them)")
  endif()
endforeach()
# find_path looks only inside emscripten's sysroot: point it at the links.
if(EXISTS ${LR_WEB_INCLUDE}/stb AND NOT LR_STB_INCLUDE_DIR)
  set(LR_STB_INCLUDE_DIR ${LR_WEB_INCLUDE}/stb CACHE PATH "Folder holding stb_truetype.h" FORCE)
endif()
if(EXISTS ${LR_WEB_INCLUDE}/CLI AND NOT LR_CLI11_INCLUDE_DIR)
  set(LR_CLI11_INCLUDE_DIR ${LR_WEB_INCLUDE} CACHE PATH "Folder holding CLI/CLI.hpp" FORCE)
endif()
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${LR_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${LR_WEB_INCLUDE})
# No threads in the browser build: what the desktop does on workers runs on the main thread.
add_library(Threads::Threads INTERFACE IMPORTED)

# The routines and the content loader throw; emscripten leaves exceptions off by default.
add_compile_options(-fexceptions)
# The coroutine names come from <experimental/coroutine> (engine/core/Coroutine.h), knowingly.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# EM_ASM blocks name their arguments $0, $1, ...
add_compile_options(-Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

set(LR_WEB_SDL_DIR "" CACHE PATH "Install prefix of SDL2 built for emscripten")
set(LR_WEB_SDL_FOUND OFF)
if(LR_WITH_SDL AND LR_WEB_SDL_DIR)
  find_package(SDL2 CONFIG PATHS ${LR_WEB_SDL_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(TARGET SDL2::SDL2-static)
    set(LR_WEB_SDL_FOUND ON)
  endif()
endif()

set(LR_WEB_OUT ${CMAKE_BINARY_DIR}/out CACHE PATH "Where the page and the headless build for node go")

# Called once the libraries exist: lanerunner (headless, for node, the native command line, files
# through node's own file system) and lanerunner_page (the page's code, its content packed beside).
function(lr_web_targets)
  # The headless build links no window backend: its app layer is compiled once more without SDL.
  set(headless_app lr_app)
  if(LR_HAVE_SDL)
    file(GLOB app_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
    list(FILTER app_sources EXCLUDE REGEX "app/main.cpp$")
    add_library(lr_app_headless OBJECT ${app_sources})
    target_link_libraries(lr_app_headless PUBLIC lr_game)
    set(headless_app lr_app_headless)
  endif()
  add_executable(lanerunner ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(lanerunner PRIVATE ${headless_app} lr_game lr_engine)
  set_target_properties(lanerunner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LR_WEB_OUT}/headless SUFFIX ".js")
  target_link_options(lanerunner PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-pre.js")
  set_property(TARGET lanerunner APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node-pre.js)

  if(NOT LR_HAVE_SDL)
    message(STATUS "No SDL2 for emscripten (LR_WEB_SDL_DIR): building the headless part only")
    return()
  endif()
  add_executable(lanerunner_page ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(lanerunner_page PRIVATE ${LR_ALL_LIBS})
  set_target_properties(lanerunner_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LR_WEB_OUT}
    OUTPUT_NAME lanerunner SUFFIX ".js")
  target_link_options(lanerunner_page PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -lidbfs.js -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/page-pre.js")
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set_property(TARGET lanerunner_page APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page-pre.js ${content_files})
  # The page itself and what it loads beside the code.
  add_custom_command(TARGET lanerunner_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/index.html ${LR_WEB_OUT}/index.html)
endfunction()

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

# The routines and the content loader throw: WebAssembly's own exceptions, not the JavaScript
# trampoline around every call that may throw (-fexceptions): a smaller, faster module, and the
# same traces (tests/web/determinism.test.mjs).
add_compile_options(-fwasm-exceptions)
# The coroutine names come from <experimental/coroutine> (engine/core/Coroutine.h), knowingly.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# EM_ASM blocks name their arguments $0, $1, ...
add_compile_options(-Wno-dollar-in-identifier-extension)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)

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
  # The page's content: the content folder with its font cut down to the glyphs the game draws
  # (printable ASCII and the few extras FontAtlas rasterises), which is most of the data's size.
  find_program(LR_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(LR_PYTHON3 NAMES python3)
  execute_process(COMMAND ${LR_PYTHON3} -c "import fontTools.subset" RESULT_VARIABLE no_fonttools OUTPUT_QUIET ERROR_QUIET)
  if(no_fonttools)
    message(FATAL_ERROR "The page's font subset needs fontTools (Debian: python3-fonttools; scripts/web.sh installs it)")
  endif()
  find_program(LR_NODE node REQUIRED)
  set(page_content ${CMAKE_BINARY_DIR}/page-content)
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set(font content/fonts/DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${page_content}/.staged
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${page_content}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/content ${page_content}
    COMMAND ${LR_PYTHON3} -m fontTools.subset ${CMAKE_SOURCE_DIR}/${font} --output-file=${page_content}/fonts/DejaVuSans-Bold.ttf
      --unicodes=U+0020-007E,U+00B0,U+00D7,U+2022 --no-hinting --desubroutinize --layout-features= --name-IDs=* --name-languages=*
      --notdef-outline --drop-tables+=DSIG,FFTM
    COMMAND ${CMAKE_COMMAND} -E touch ${page_content}/.staged
    DEPENDS ${content_files}
    COMMENT "Staging the page's content (font subset)" VERBATIM)
  add_custom_target(lr_page_content DEPENDS ${page_content}/.staged)

  # The installed app's icons, drawn with the game's own texture recipes (web/icon.json).
  add_executable(lanerunner_icon ${CMAKE_SOURCE_DIR}/web/icon.cpp)
  target_link_libraries(lanerunner_icon PRIVATE lr_engine)
  target_include_directories(lanerunner_icon SYSTEM PRIVATE ${LR_STB_INCLUDE_DIR})
  set_target_properties(lanerunner_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LR_WEB_OUT}/tools SUFFIX ".js")
  target_link_options(lanerunner_icon PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)

  add_executable(lanerunner_page ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_dependencies(lanerunner_page lr_page_content lanerunner_icon)
  target_link_libraries(lanerunner_page PRIVATE ${LR_ALL_LIBS})
  set_target_properties(lanerunner_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LR_WEB_OUT}
    OUTPUT_NAME lanerunner SUFFIX ".js")
  target_link_options(lanerunner_page PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -lidbfs.js -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString "SHELL:--preload-file ${page_content}@/content"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/page-pre.js")
  set_property(TARGET lanerunner_page APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page-pre.js
    ${page_content}/.staged)
  # The page folder a host serves (web/pack.mjs): the page, the code and data, the manifest, the
  # icons and the offline worker, each precompressed beside it.
  set(page_sources ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/sw.js
    ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/pack.mjs ${CMAKE_SOURCE_DIR}/web/icon.json)
  add_custom_command(OUTPUT ${LR_WEB_OUT}/page/index.html
    COMMAND ${LR_NODE} --no-experimental-fetch ${LR_WEB_OUT}/tools/lanerunner_icon.js ${CMAKE_SOURCE_DIR}/web/icon.json
      192 ${LR_WEB_OUT}/icons/icon-192.png 512 ${LR_WEB_OUT}/icons/icon-512.png
    COMMAND ${LR_NODE} ${CMAKE_SOURCE_DIR}/web/pack.mjs ${LR_WEB_OUT} ${LR_WEB_OUT}/page
    DEPENDS lanerunner_page lanerunner_icon ${page_sources}
    COMMENT "Packing the page folder" VERBATIM)
  file(MAKE_DIRECTORY ${LR_WEB_OUT}/icons)
  add_custom_target(lr_page ALL DEPENDS ${LR_WEB_OUT}/page/index.html)

  # The reference page for start-up figures (bench/web.mjs): SDL2 and a WebGL 2 clear, with the
  # page's libSDL2 and flags.
  add_executable(lr_minimal_page ${CMAKE_SOURCE_DIR}/tools/perf/minimal_page.c)
  target_link_libraries(lr_minimal_page PRIVATE SDL2::SDL2-static)
  target_compile_options(lr_minimal_page PRIVATE -Wno-gnu-zero-variadic-macro-arguments)
  set_target_properties(lr_minimal_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LR_WEB_OUT}/bench/minimal
    OUTPUT_NAME minimal_page SUFFIX ".js")
  target_link_options(lr_minimal_page PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  add_custom_command(TARGET lr_minimal_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tools/perf/minimal_page.html
      ${LR_WEB_OUT}/bench/minimal/index.html)
  # The run frame's reference page: the 240-box corridor (tools/perf/corridor.c) in WebGL 2.
  add_executable(lr_corridor_page ${CMAKE_SOURCE_DIR}/tools/perf/corridor.c)
  target_link_libraries(lr_corridor_page PRIVATE SDL2::SDL2-static m)
  target_compile_options(lr_corridor_page PRIVATE -Wno-gnu-zero-variadic-macro-arguments)
  set_target_properties(lr_corridor_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LR_WEB_OUT}/bench/corridor
    OUTPUT_NAME corridor SUFFIX ".js")
  target_link_options(lr_corridor_page PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  add_custom_command(TARGET lr_corridor_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tools/perf/corridor_page.html
      ${LR_WEB_OUT}/bench/corridor/index.html)
endfunction()

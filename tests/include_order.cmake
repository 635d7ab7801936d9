# Run with cmake -DSOURCE_DIR=<src> -P include_order.cmake. Fails when a file under src/ includes
# from a folder above its own. Read bottom-up the folders are
#   platform, model, actions, deck, (editor, sync, band), styles, settings, app
# and each includes only itself and the folders listed for it here; editor, sync and band see
# none of each other.
cmake_minimum_required(VERSION 3.22)

set(allowed_platform "")
set(allowed_model platform)
set(allowed_actions platform model)
set(allowed_deck platform model actions)
set(allowed_editor platform model actions deck)
set(allowed_sync platform model actions deck)
set(allowed_band platform model actions deck)
set(allowed_styles platform model actions deck editor sync band)
set(allowed_settings platform model actions deck editor sync band styles)
set(allowed_app platform model actions deck editor sync band styles settings)
set(folders platform model actions deck editor sync band styles settings app)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name the src folder")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
set(climbs 0)
foreach(source ${sources})
  # main.cpp alone stands above every folder. A header beside it would let a folder include
  # upwards by its bare name.
  if(NOT source MATCHES "/")
    if(NOT source STREQUAL "main.cpp")
      message("src/${source}: only main.cpp may stand directly in src/")
      math(EXPR climbs "${climbs} + 1")
    endif()
    continue()
  endif()
  string(REGEX REPLACE "/.*" "" own "${source}")
  if(NOT own IN_LIST folders)
    message(SEND_ERROR "src/${own}/ has no place in the order of folders (tests/include_order.cmake)")
    math(EXPR climbs "${climbs} + 1")
    continue()
  endif()
  # Quoted and angle-bracket includes alike: src/ is on the include path, so both reach it.
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include(_next)?[ \t]*[\"<][^\">]*/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include(_next)?[ \t]*[\"<]([^\">]*)[\">].*" "\\2" path "${line}")
    string(REGEX REPLACE "/.*" "" target "${path}")
    if(NOT target IN_LIST folders AND NOT path MATCHES "(^|/)\\.\\.(/|$)")
      # A library's own header (<QtCore/QObject>, <X11/Xlib.h>).
      continue()
    endif()
    # A path that steps back out of a folder may land anywhere.
    if(NOT path MATCHES "(^|/)\\.\\.(/|$)" AND (target STREQUAL own OR target IN_LIST allowed_${own}))
      continue()
    endif()
    string(STRIP "${line}" shown)
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      message("src/${source}: ${shown}  (a path with .. may climb: name the folder)")
    else()
      message("src/${source}: ${shown}  (${own}/ may not include from ${target}/)")
    endif()
    math(EXPR climbs "${climbs} + 1")
  endforeach()
endforeach()

if(climbs GREATER 0)
  message(FATAL_ERROR "${climbs} include(s) against the order of the folders")
endif()
list(LENGTH sources count)
message("${count} files, every include follows the order of the folders")

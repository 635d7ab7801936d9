# The icon font of the tile faces: the fill weight of the Phosphor icons (MIT licence) from the
# npm package @phosphor-icons/web. The package is fetched once into a cache outside the build
# folder, checked against a pinned SHA-256, and its fill-weight style sheet gives the glyph-name
# table. A configure without network uses the cached package.
set(PALLAVORO_PHOSPHOR_VERSION "2.1.2")
set(PALLAVORO_PHOSPHOR_SHA256 "40e3096099ca818c047979cece6a3764944d5200c67b64092f7bcd8bcd1d2b08")
set(PALLAVORO_FONT_CACHE "${CMAKE_SOURCE_DIR}/resources/generated" CACHE PATH
  "Folder that keeps the fetched icon font package between builds")

set(_phosphor_tgz "${PALLAVORO_FONT_CACHE}/phosphor-icons-web-${PALLAVORO_PHOSPHOR_VERSION}.tgz")
set(_phosphor_url "https://registry.npmjs.org/@phosphor-icons/web/-/web-${PALLAVORO_PHOSPHOR_VERSION}.tgz")
file(MAKE_DIRECTORY "${PALLAVORO_FONT_CACHE}")

function(_phosphor_checksum_ok result)
  set(${result} FALSE PARENT_SCOPE)
  if(EXISTS "${_phosphor_tgz}")
    file(SHA256 "${_phosphor_tgz}" _sum)
    if(_sum STREQUAL PALLAVORO_PHOSPHOR_SHA256)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

_phosphor_checksum_ok(_phosphor_ok)
if(NOT _phosphor_ok)
  file(REMOVE "${_phosphor_tgz}")
  find_program(PALLAVORO_NPM npm)
  if(PALLAVORO_NPM)
    message(STATUS "Icon font: npm pack @phosphor-icons/web@${PALLAVORO_PHOSPHOR_VERSION}")
    execute_process(
      COMMAND "${PALLAVORO_NPM}" pack "@phosphor-icons/web@${PALLAVORO_PHOSPHOR_VERSION}"
              --pack-destination "${PALLAVORO_FONT_CACHE}" --silent
      WORKING_DIRECTORY "${PALLAVORO_FONT_CACHE}"
      RESULT_VARIABLE _npm_result OUTPUT_QUIET ERROR_VARIABLE _npm_error)
    if(NOT _npm_result EQUAL 0)
      message(STATUS "Icon font: npm pack failed (${_npm_error}); fetching the tarball directly")
    endif()
  endif()
  if(NOT EXISTS "${_phosphor_tgz}")
    message(STATUS "Icon font: downloading ${_phosphor_url}")
    file(DOWNLOAD "${_phosphor_url}" "${_phosphor_tgz}" STATUS _dl_status TLS_VERIFY ON)
    list(GET _dl_status 0 _dl_code)
    if(NOT _dl_code EQUAL 0)
      file(REMOVE "${_phosphor_tgz}")
      list(GET _dl_status 1 _dl_text)
      message(FATAL_ERROR "Icon font: could not fetch @phosphor-icons/web@${PALLAVORO_PHOSPHOR_VERSION} "
        "(${_dl_text}) and no cached copy is in ${PALLAVORO_FONT_CACHE}. Connect to the npm registry "
        "once, or put the package tarball there.")
    endif()
  endif()
  file(SHA256 "${_phosphor_tgz}" _sum)
  if(NOT _sum STREQUAL PALLAVORO_PHOSPHOR_SHA256)
    file(REMOVE "${_phosphor_tgz}")
    message(FATAL_ERROR "Icon font: checksum mismatch for @phosphor-icons/web@${PALLAVORO_PHOSPHOR_VERSION}: "
      "expected SHA-256 ${PALLAVORO_PHOSPHOR_SHA256}, got ${_sum}. The download was removed; "
      "nothing from it is used.")
  endif()
endif()

set(_phosphor_out "${CMAKE_BINARY_DIR}/generated/phosphor")
set(_phosphor_stamp "${_phosphor_out}/stamp-${PALLAVORO_PHOSPHOR_SHA256}")
if(NOT EXISTS "${_phosphor_stamp}")
  file(REMOVE_RECURSE "${_phosphor_out}")
  file(MAKE_DIRECTORY "${_phosphor_out}/unpacked")
  file(ARCHIVE_EXTRACT INPUT "${_phosphor_tgz}" DESTINATION "${_phosphor_out}/unpacked"
    PATTERNS "package/src/fill/Phosphor-Fill.ttf" "package/src/fill/style.css" "package/LICENSE")
  set(_fill "${_phosphor_out}/unpacked/package/src/fill")
  if(NOT EXISTS "${_fill}/Phosphor-Fill.ttf" OR NOT EXISTS "${_fill}/style.css")
    message(FATAL_ERROR "Icon font: the package holds no fill-weight font or style sheet")
  endif()
  file(COPY "${_fill}/Phosphor-Fill.ttf" DESTINATION "${_phosphor_out}")
  file(COPY "${_phosphor_out}/unpacked/package/LICENSE" DESTINATION "${_phosphor_out}")

  # Each glyph's rule reads `.ph-fill.ph-NAME:before {` then `content: "\XXXX";`.
  file(STRINGS "${_fill}/style.css" _css_lines)
  set(_json "{")
  set(_sep "")
  set(_name "")
  set(_count 0)
  foreach(_line IN LISTS _css_lines)
    if(_line MATCHES "^\\.ph-fill\\.ph-([a-z0-9-]+):before")
      set(_name "${CMAKE_MATCH_1}")
    elseif(_name AND _line MATCHES "content: \"\\\\([0-9a-fA-F]+)\"")
      math(EXPR _code "0x${CMAKE_MATCH_1}")
      string(APPEND _json "${_sep}\n  \"${_name}\": ${_code}")
      set(_sep ",")
      set(_name "")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  string(APPEND _json "\n}\n")
  if(_count LESS 100)
    message(FATAL_ERROR "Icon font: only ${_count} glyph names found in the fill style sheet")
  endif()
  file(WRITE "${_phosphor_out}/PhosphorFill.json" "${_json}")
  file(REMOVE_RECURSE "${_phosphor_out}/unpacked")
  message(STATUS "Icon font: ${_count} glyph names in PhosphorFill.json")
  file(WRITE "${_phosphor_stamp}" "")
endif()

set(PALLAVORO_PHOSPHOR_QRC "${_phosphor_out}/phosphor.qrc")
file(WRITE "${PALLAVORO_PHOSPHOR_QRC}.in" [=[<!DOCTYPE RCC>
<RCC version="1.0">
  <qresource prefix="/fonts">
    <file compression-algorithm="none">Phosphor-Fill.ttf</file>
    <file>PhosphorFill.json</file>
  </qresource>
</RCC>
]=])
configure_file("${PALLAVORO_PHOSPHOR_QRC}.in" "${PALLAVORO_PHOSPHOR_QRC}" COPYONLY)

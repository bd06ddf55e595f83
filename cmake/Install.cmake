# What `cmake --install` puts where: the game and the tools players and content makers use,
# the demo songs and shipped catalog (made by the song generator as they are installed), the
# desktop entry, icons painted by the game's art code, AppStream metainfo and the manual.
include(GNUInstallDirs)

set(TOVO_APP_ID org.example.tovo.Tovo)
set(TOVO_DIST_DIR ${CMAKE_BINARY_DIR}/dist)

# Debian keeps games in /usr/games; elsewhere the game sits beside its tools. The game finds
# its data from either (bin/ or games/ -> ../share/tovo).
set(TOVO_GAME_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game binary is installed, under the prefix")
install(TARGETS tovo RUNTIME DESTINATION ${TOVO_GAME_BINDIR})
install(TARGETS tovo-beats tovo-catalog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Icons: every size a hicolor theme holds, painted at build time, and the scalable one.
set(TOVO_ICON_SIZES 32 48 64 128 256 512)
set(icon_files ${TOVO_DIST_DIR}/icons/hicolor/scalable/apps/${TOVO_APP_ID}.svg)
foreach(size IN LISTS TOVO_ICON_SIZES)
  list(APPEND icon_files ${TOVO_DIST_DIR}/icons/hicolor/${size}x${size}/apps/${TOVO_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   COMMAND tovo-icon ${TOVO_DIST_DIR}/icons/hicolor ${TOVO_APP_ID} ${TOVO_ICON_SIZES}
                   DEPENDS tovo-icon
                   COMMENT "Painting the game's icons")
add_custom_target(tovo-icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${TOVO_DIST_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The metainfo's releases are the changelog's entries, so the two always agree.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md changelog_lines ENCODING UTF-8)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
set(TOVO_METAINFO_RELEASES "")
set(open_release "")
set(open_item "")
function(tovo_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
macro(tovo_close_item)
  if(open_item)
    tovo_xml_escape(item "${open_item}")
    string(APPEND TOVO_METAINFO_RELEASES "          <li>${item}</li>\n")
    set(open_item "")
  endif()
endmacro()
macro(tovo_close_release)
  tovo_close_item()
  if(open_release)
    string(APPEND TOVO_METAINFO_RELEASES "        </ul>\n      </description>\n    </release>\n")
    set(open_release "")
  endif()
endmacro()
set(TOVO_CHANGELOG_VERSION "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    tovo_close_release()
    if(NOT TOVO_CHANGELOG_VERSION)
      set(TOVO_CHANGELOG_VERSION ${CMAKE_MATCH_1})
      set(TOVO_RELEASE_DATE ${CMAKE_MATCH_2})
    endif()
    string(APPEND TOVO_METAINFO_RELEASES
           "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n      <description>\n        <ul>\n")
    set(open_release ${CMAKE_MATCH_1})
  elseif(open_release AND line MATCHES "^- (.*)$")
    tovo_close_item()
    set(open_item "${CMAKE_MATCH_1}")
  elseif(open_item AND line MATCHES "^  +(.*)$")
    string(APPEND open_item " ${CMAKE_MATCH_1}")
  endif()
endforeach()
tovo_close_release()
string(REGEX REPLACE "\n$" "" TOVO_METAINFO_RELEASES "${TOVO_METAINFO_RELEASES}")
if(NOT TOVO_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "CHANGELOG.md's newest entry is ${TOVO_CHANGELOG_VERSION}, the project's version ${PROJECT_VERSION}")
endif()

configure_file(${CMAKE_SOURCE_DIR}/dist/tovo.desktop.in ${TOVO_DIST_DIR}/${TOVO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tovo.metainfo.xml.in ${TOVO_DIST_DIR}/${TOVO_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tovo.6 ${TOVO_DIST_DIR}/tovo.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tovo-beats.1 ${TOVO_DIST_DIR}/tovo-beats.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tovo-catalog.1 ${TOVO_DIST_DIR}/tovo-catalog.1 @ONLY)
install(FILES ${TOVO_DIST_DIR}/${TOVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TOVO_DIST_DIR}/${TOVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TOVO_DIST_DIR}/tovo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${TOVO_DIST_DIR}/tovo-beats.1 ${TOVO_DIST_DIR}/tovo-catalog.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TOVO_INSTALL_DOCS)
  install(FILES LICENSE CHANGELOG.md README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The demo songs and their catalog, synthesised straight into the installed tree; the game
# finds them there from its own binary (bin/tovo -> share/tovo).
install(CODE "
  set(content \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tovo\")
  message(STATUS \"Making the demo songs in \${content}\")
  execute_process(COMMAND \"$<TARGET_FILE:tovo-songgen>\" \"\${content}\" OUTPUT_QUIET RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR \"tovo-songgen failed (\${made})\")
  endif()
")

# The version and the list of changes, each written once: the version in
# the project() line of CMakeLists.txt, the changes in CHANGES.md. What
# carries them is made from them here, when the build is generated:
#   generated/res/Version.h          the numbers for the Windows resources
#                                    and `ravik1-slot --version`
#   packaging/changelog              the Debian changelog
#   packaging/releases.xml           AppStream's <releases>, filled into
#   res/de.vendra.ravik1.metainfo.xml  the installed AppStream data
#   packaging/man/*.1                the manual pages with the version and
#                                    the date of the release in .TH
#   packaging/notes.txt              this version's changes, for the
#                                    read-mes and scripts/release
# A test build of a newer package (tests/install/update-deb.sh) sets
# RAVIK_VERSION_OVERRIDE; CHANGES.md then needs no entry for it.

set(RAVIK_VERSION_OVERRIDE "" CACHE STRING
    "A version MAJOR.MINOR.PATCH in place of the project's, for a test build of a newer package")
if(RAVIK_VERSION_OVERRIDE)
  set(RAVIK_VERSION ${RAVIK_VERSION_OVERRIDE})
else()
  set(RAVIK_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
endif()
if(NOT RAVIK_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "The version '${RAVIK_VERSION}' is not MAJOR.MINOR.PATCH")
endif()
set(RAVIK_VERSION_MAJOR ${CMAKE_MATCH_1})
set(RAVIK_VERSION_MINOR ${CMAKE_MATCH_2})
set(RAVIK_VERSION_PATCH ${CMAKE_MATCH_3})

# --- CHANGES.md ----------------------------------------------------------------
# "## VERSION (YYYY-MM-DD)" starts a version, "- " an item of it, two
# spaces carry an item on; newest version first.
set(changes_file ${CMAKE_SOURCE_DIR}/CHANGES.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changes_file})
file(READ ${changes_file} changes_text)
if(changes_text MATCHES ";")
  # A semicolon would split CMake's lists below.
  message(FATAL_ERROR "CHANGES.md: no semicolons, please (a comma or a dash does)")
endif()
string(REPLACE "\n" ";" changes_lines "${changes_text}")
set(versions "")
set(version "")
set(line_number 0)
foreach(line IN LISTS changes_lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    list(APPEND versions ${version})
    set(date_${version} ${CMAKE_MATCH_2})
    set(items_${version} "")
    set(item "")
  elseif(line MATCHES "^- (.+)$" AND version)
    list(LENGTH items_${version} count)
    set(item item_${version}_${count})
    list(APPEND items_${version} ${item})
    set(${item} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ].*)$" AND item)
    string(APPEND ${item} "\n${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
  elseif(version)
    message(FATAL_ERROR "CHANGES.md:${line_number}: neither a version, an item nor its continuation: ${line}")
  endif()
endforeach()
foreach(version IN LISTS versions)
  if(NOT items_${version})
    message(FATAL_ERROR "CHANGES.md: version ${version} lists no change")
  endif()
endforeach()
list(GET versions 0 newest)
if(RAVIK_VERSION_OVERRIDE AND NOT RAVIK_VERSION IN_LIST versions)
  # The test build's own entry, dated as the newest one.
  set(date_${RAVIK_VERSION} ${date_${newest}})
  set(item_${RAVIK_VERSION}_0 "Testausgabe aus denselben Quellen wie ${newest}.")
  set(items_${RAVIK_VERSION} item_${RAVIK_VERSION}_0)
  list(PREPEND versions ${RAVIK_VERSION})
elseif(NOT newest STREQUAL RAVIK_VERSION)
  message(FATAL_ERROR "CHANGES.md starts with ${newest}, the project is ${RAVIK_VERSION}: "
                      "the version's changes go to the top of CHANGES.md")
endif()
set(RAVIK_RELEASE_DATE ${date_${RAVIK_VERSION}})

# --- what carries them ---------------------------------------------------------
set(RAVIK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
include_directories(${RAVIK_GENERATED_DIR})
# Written only when it changes, so that a new configure rebuilds nothing.
file(CONFIGURE OUTPUT ${RAVIK_GENERATED_DIR}/res/Version.h @ONLY CONTENT [=[
// Made by cmake/Version.cmake from the project's version.
#pragma once

#define RAVIK_VERSION_MAJOR @RAVIK_VERSION_MAJOR@
#define RAVIK_VERSION_MINOR @RAVIK_VERSION_MINOR@
#define RAVIK_VERSION_PATCH @RAVIK_VERSION_PATCH@
#define RAVIK_VERSION_BUILD 0
#define RAVIK_VERSION_STRING "@RAVIK_VERSION@"
// The string fields of the version information write it with commas.
#define RAVIK_VERSION_COMMAS "@RAVIK_VERSION_MAJOR@, @RAVIK_VERSION_MINOR@, @RAVIK_VERSION_PATCH@, 0"
]=])

set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
# As text, neither @VAR@ nor ${VAR} replaced, and the time stamp kept when
# nothing changed.
function(ravik_write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

# Debian's changelog dates are RFC 5322 dates with the day of the week.
function(ravik_debian_date iso out)
  string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" _ ${iso})
  set(year ${CMAKE_MATCH_1})
  set(day ${CMAKE_MATCH_3})
  set(y ${CMAKE_MATCH_1})
  set(m ${CMAKE_MATCH_2})
  set(d ${CMAKE_MATCH_3})
  # Sakamoto's method: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR index "${m} - 1")
  list(GET offsets ${index} offset)
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  list(GET months ${index} month_name)
  set(${out} "${day_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

set(debian "")
set(releases "")
foreach(version IN LISTS versions)
  ravik_debian_date(${date_${version}} debian_date)
  string(APPEND debian "ravik1 (${version}) bookworm; urgency=medium\n\n")
  string(APPEND releases "    <release version=\"${version}\" date=\"${date_${version}}\">\n"
                         "      <description>\n        <ul>\n")
  foreach(item IN LISTS items_${version})
    string(REPLACE "\n" "\n    " text "${${item}}")
    string(APPEND debian "  * ${text}\n")
    string(REPLACE "\n" " " text "${${item}}")
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(APPEND releases "          <li>${text}</li>\n")
  endforeach()
  string(APPEND debian "\n -- Vendra <info@vendra.de>  ${debian_date}\n\n")
  string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
endforeach()
string(STRIP "${debian}" debian)
ravik_write_if_changed(${packaging_dir}/changelog "${debian}\n")

# This version's changes as plain text: "- " items, carried on by two spaces.
set(RAVIK_CHANGES "")
foreach(item IN LISTS items_${RAVIK_VERSION})
  string(REPLACE "\n" "\n  " text "${${item}}")
  string(APPEND RAVIK_CHANGES "- ${text}\n")
endforeach()
string(STRIP "${RAVIK_CHANGES}" RAVIK_CHANGES)
ravik_write_if_changed(${packaging_dir}/notes.txt
                       "Ravik 1 ${RAVIK_VERSION} (${RAVIK_RELEASE_DATE})\n\n${RAVIK_CHANGES}\n")

# The AppStream data: its <releases> from the list above.
string(STRIP "${releases}" RAVIK_APPSTREAM_RELEASES)
configure_file(${CMAKE_SOURCE_DIR}/res/de.vendra.ravik1.metainfo.xml
               ${packaging_dir}/de.vendra.ravik1.metainfo.xml @ONLY)

# The manual pages' .TH lines.
foreach(page res/Ravik1.1 tools/slot/ravik1-slot.1)
  get_filename_component(name ${page} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/${page} ${packaging_dir}/man/${name} @ONLY)
endforeach()

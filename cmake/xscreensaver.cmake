# SPDX-License-Identifier: MIT
# The xscreensaver files made from the install paths, which may hold any
# bytes: the launcher names the saver in one single-quoted shell word, the
# description escapes what XML reserves, and the programs: line quotes the
# launcher's path for the shell xscreensaver runs it through. Included by
# the build and the install script; run as a script by the tests:
#   cmake -DLAUNCHER_IN=<lumivane.in> -DLAUNCHER_OUT=<file> -DLUMIVANE_SCR=<saver> -P xscreensaver.cmake
#   cmake -DPROGRAMS_LINE_OUT=<file> -DLAUNCHER=<launcher> -P xscreensaver.cmake

# out: text as a shell word in single quotes, each ' written as '\''.
function(lumivane_shell_quote out text)
  string(REPLACE "'" "'\\''" quoted "${text}")
  set(${out} "'${quoted}'" PARENT_SCOPE)
endfunction()

# out: text with XML's reserved characters as entities.
function(lumivane_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(lumivane_write_launcher input output saver)
  lumivane_shell_quote(LUMIVANE_SCR_QUOTED "${saver}")
  configure_file("${input}" "${output}" @ONLY)
endfunction()

# out: the line for the programs: list of ~/.xscreensaver. A ' in the path
# is written as '"'"': that file reads a backslash as an escape of its own.
function(lumivane_programs_line out launcher)
  string(REPLACE "'" "'\"'\"'" quoted "${launcher}")
  set(${out} "\"Lumivane\"  '${quoted}' --root" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED PROGRAMS_LINE_OUT)
    lumivane_programs_line(line "${LAUNCHER}")
    file(WRITE "${PROGRAMS_LINE_OUT}" "${line}\n")
  else()
    lumivane_write_launcher("${LAUNCHER_IN}" "${LAUNCHER_OUT}" "${LUMIVANE_SCR}")
  endif()
endif()

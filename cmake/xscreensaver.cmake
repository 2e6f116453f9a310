# SPDX-License-Identifier: MIT
# The xscreensaver files made from the install paths, which may hold any
# bytes: the launcher names the saver in one single-quoted shell word, the
# description escapes what XML reserves, and the programs: line names the
# launcher as xscreensaver can find it. Included by the build and the
# install script; run as a script by the tests:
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

# out: the absolute path as a file URL (file:///...): every byte but the
# letters, digits, "-._~" and the slashes written %XX, so that blanks and
# non-ASCII names arrive whole whatever encoding a reader assumes.
function(lumivane_file_url out path)
  string(HEX "${path}" hex)
  string(LENGTH "${hex}" length)
  set(url "file://")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR code "0x${byte}")
    if(code LESS 128)
      string(ASCII ${code} char)
    else()
      set(char "")
    endif()
    if(char MATCHES "^[A-Za-z0-9/._~-]$")
      string(APPEND url "${char}")
    else()
      string(TOUPPER "${byte}" byte)
      string(APPEND url "%${byte}")
    endif()
    math(EXPR at "${at} + 2")
  endwhile()
  set(${out} "${url}" PARENT_SCOPE)
endfunction()

function(lumivane_write_launcher input output saver)
  lumivane_shell_quote(LUMIVANE_SCR_QUOTED "${saver}")
  configure_file("${input}" "${output}" @ONLY)
endfunction()

# The folders xscreensaver puts in front of the PATH it runs hacks with
# (Debian's, and the one of older releases).
set(LUMIVANE_XSCREENSAVER_OWN_HACKDIRS /usr/libexec/xscreensaver /usr/lib/xscreensaver)

# out: the line for the programs: list of ~/.xscreensaver, or empty when
# xscreensaver cannot run the launcher from its path. xscreensaver takes a
# hack for installed only when the line's first word, up to the first
# blank, is a program on its PATH or an existing absolute path: so no
# quotes, no blanks, and nothing that the shell it runs the line through,
# or the file's own backslash escapes, would read.
function(lumivane_programs_line out launcher)
  get_filename_component(folder "${launcher}" DIRECTORY)
  get_filename_component(name "${launcher}" NAME)
  list(FIND LUMIVANE_XSCREENSAVER_OWN_HACKDIRS "${folder}" own)
  if(own GREATER -1)
    set(command "${name}")
  elseif(launcher MATCHES "^/[A-Za-z0-9_./+,:@%=-]*$")
    set(command "${launcher}")
  else()
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(${out} "\"Lumivane\"  ${command} --root" PARENT_SCOPE)
endfunction()

# The message cmake --install prints: the line to add, or for a path the
# line cannot carry, what to do instead.
function(lumivane_programs_advice out launcher)
  lumivane_programs_line(line "${launcher}")
  if(line)
    set(text "For xscreensaver, add this line to the programs: list of ~/.xscreensaver:  ${line}")
  else()
    # The way without root first: Debian's login shell puts ~/.local/bin
    # on the PATH when it exists, and xscreensaver inherits it.
    lumivane_shell_quote(quoted "${launcher}")
    get_filename_component(folder "${launcher}" DIRECTORY)
    if(folder STREQUAL "$ENV{HOME}/.local/bin")
      set(rootless "it is in ~/.local/bin, which a login shell puts on that PATH \
(log in again if the folder is new)")
    else()
      set(rootless "link it into ~/.local/bin, which a login shell puts on that PATH \
(log in again if the folder is new):  mkdir -p ~/.local/bin && ln -s ${quoted} ~/.local/bin/lumivane")
    endif()
    set(text "xscreensaver cannot run the launcher from ${launcher}: its programs: list takes \
only a path without blanks, quotes or other characters the shell reads, or a bare name on the PATH \
that xscreensaver starts with. Without root, ${rootless};  or for every user:  \
sudo ln -s ${quoted} /usr/local/bin/lumivane  Then add this line to the programs: list of \
~/.xscreensaver:  \"Lumivane\"  lumivane --root")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED PROGRAMS_LINE_OUT)
    # The line, or an empty file and the advice when there can be none.
    lumivane_programs_line(line "${LAUNCHER}")
    if(line)
      file(WRITE "${PROGRAMS_LINE_OUT}" "${line}\n")
    else()
      file(WRITE "${PROGRAMS_LINE_OUT}" "")
      lumivane_programs_advice(advice "${LAUNCHER}")
      message("${advice}")
    endif()
  else()
    lumivane_write_launcher("${LAUNCHER_IN}" "${LAUNCHER_OUT}" "${LUMIVANE_SCR}")
  endif()
endif()

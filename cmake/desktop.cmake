# SPDX-License-Identifier: MIT
# The desktop entries, made at install time from the installed paths, which
# may hold any bytes: the menu entry of the settings dialog, and the entry
# for desktops whose screen-saver settings read applications/screensavers
# (as Debian's own hack packages ship one per hack).

# out: text as the value of a desktop entry's string key.
function(lumivane_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# out: program as the first word of an Exec key: in double quotes, with the
# four characters that are special there escaped, unless it holds only
# characters that mean nothing to the key; every % doubled (% starts a field
# code there).
function(lumivane_desktop_exec out program)
  set(word "${program}")
  if(NOT word MATCHES "^[A-Za-z0-9_./+,:@%=-]*$")
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    string(REPLACE "`" "\\`" word "${word}")
    string(REPLACE "$" "\\$" word "${word}")
    set(word "\"${word}\"")
  endif()
  string(REPLACE "%" "%%" word "${word}")
  lumivane_desktop_string(word "${word}")
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# Writes lumivane.desktop (the settings dialog, saver the installed
# Lumivane.scr) and screensavers/lumivane.desktop (the hack, launcher the
# installed launcher) into folder, from the templates of the source tree.
function(lumivane_write_desktop_entries source folder saver launcher)
  lumivane_desktop_exec(LUMIVANE_DESKTOP_EXEC "${saver}")
  lumivane_desktop_string(LUMIVANE_DESKTOP_TRYEXEC "${saver}")
  configure_file("${source}/resources/lumivane.desktop.in" "${folder}/lumivane.desktop" @ONLY)
  lumivane_desktop_exec(LUMIVANE_DESKTOP_EXEC "${launcher}")
  lumivane_desktop_string(LUMIVANE_DESKTOP_TRYEXEC "${launcher}")
  configure_file("${source}/xscreensaver/lumivane-screensaver.desktop.in" "${folder}/screensavers/lumivane.desktop" @ONLY)
endfunction()

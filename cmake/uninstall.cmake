# SPDX-License-Identifier: MIT
# Removes what `cmake --install` put in place, as install_manifest.txt in
# the build folder lists it (one path a line, any bytes but the line end):
# the files, then the folders the install made (the manifest lists them too)
# and those made for Lumivane alone (named lumivane or xscreensaver, or
# xscreensaver's config folder), once they are empty. Folders that were
# there before the install, such as bin or share/man, stay, even empty.
# A file that cannot be removed stops it with an error.
# Run as: cmake --build build --target uninstall (with the DESTDIR of the
# install, if it had one)
include("${CMAKE_CURRENT_LIST_DIR}/installfolders.cmake")
set(manifest "${LUMIVANE_BUILD_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing installed from this build folder: no ${manifest}")
endif()
# Read whole and split at the line ends only: file(STRINGS) would also
# split at bytes it takes for binary, such as those of a non-ASCII name.
file(READ "${manifest}" files)
# Both lists of folders are text, one a line: a path may hold ";".
set(folders "")
set(made "")
while(NOT files STREQUAL "")
  lumivane_pop_line(files file)
  if(file STREQUAL "")
    continue()
  endif()
  # The manifest names the installed paths; a staged install is under DESTDIR.
  set(file "$ENV{DESTDIR}${file}")
  if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
    string(APPEND made "${file}\n")
    continue()
  endif()
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  string(APPEND folders "${folder}\n")
endwhile()

# Removes folder when it is empty (rmdir leaves any other); removed is set
# to whether it did.
function(lumivane_remove_if_empty folder removed)
  set(${removed} OFF PARENT_SCOPE)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    return()
  endif()
  execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    message(STATUS "Removed the empty folder ${folder}")
    set(${removed} ON PARENT_SCOPE)
  endif()
endfunction()

while(NOT folders STREQUAL "")
  lumivane_pop_line(folders folder)
  while(NOT folder STREQUAL "")
    get_filename_component(name "${folder}" NAME)
    get_filename_component(parent "${folder}" DIRECTORY)
    get_filename_component(parent_name "${parent}" NAME)
    if(NOT (name MATCHES "^(lumivane|xscreensaver)$" OR (name STREQUAL "config" AND parent_name STREQUAL "xscreensaver")))
      break()
    endif()
    lumivane_remove_if_empty("${folder}" removed)
    if(NOT removed)
      break()
    endif()
    set(folder "${parent}")
  endwhile()
endwhile()
# The folders the install made, each once it is empty: a folder empties
# when the ones made inside it go, so again until none goes.
set(removed_any ON)
while(removed_any)
  set(removed_any OFF)
  set(left "${made}")
  set(made "")
  while(NOT left STREQUAL "")
    lumivane_pop_line(left folder)
    lumivane_remove_if_empty("${folder}" removed)
    if(removed)
      set(removed_any ON)
    elseif(IS_DIRECTORY "${folder}")
      string(APPEND made "${folder}\n")
    endif()
  endwhile()
endwhile()

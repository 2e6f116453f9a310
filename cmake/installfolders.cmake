# SPDX-License-Identifier: MIT
# The folders an install makes, for its manifest (install_manifest.txt),
# from which cmake/uninstall.cmake removes them again once they are empty.
# Included by the install script; the folders are those of the installed
# prefix, looked for under DESTDIR when the install is staged.

# out: every folder on the way to each of folders (relative ones under the
# prefix) that does not exist yet, deepest first.
function(lumivane_missing_folders out folders)
  set(missing)
  foreach(folder IN LISTS folders)
    if(NOT IS_ABSOLUTE "${folder}")
      set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    while(NOT EXISTS "$ENV{DESTDIR}${folder}" AND NOT IS_SYMLINK "$ENV{DESTDIR}${folder}")
      list(APPEND missing "${folder}")
      get_filename_component(parent "${folder}" DIRECTORY)
      if(parent STREQUAL folder)
        break()
      endif()
      set(folder "${parent}")
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES missing)
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Adds to the manifest those of the folders missing before the install
# that it made.
function(lumivane_record_made_folders missing)
  foreach(folder IN LISTS missing)
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${folder}")
    endif()
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

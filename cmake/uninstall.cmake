# SPDX-License-Identifier: MIT
# Removes what `cmake --install` put in place, as install_manifest.txt in
# the build folder lists it (one path a line, so spaces are fine), and then
# the folders made for Lumivane alone (named lumivane or xscreensaver, or
# xscreensaver's config folder) once they are empty. Shared folders such as
# bin or share/man stay, even empty.
# Run as: cmake --build build --target uninstall (with the DESTDIR of the
# install, if it had one)
set(manifest "${LUMIVANE_BUILD_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing installed from this build folder: no ${manifest}")
endif()
file(STRINGS "${manifest}" files)
set(folders)
foreach(file IN LISTS files)
  # The manifest names the installed paths; a staged install is under DESTDIR.
  set(file "$ENV{DESTDIR}${file}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
foreach(folder IN LISTS folders)
  while(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    get_filename_component(name "${folder}" NAME)
    get_filename_component(parent "${folder}" DIRECTORY)
    get_filename_component(parent_name "${parent}" NAME)
    if(NOT (name MATCHES "^(lumivane|xscreensaver)$" OR (name STREQUAL "config" AND parent_name STREQUAL "xscreensaver")))
      break()
    endif()
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing the empty folder ${folder}")
    file(REMOVE_RECURSE "${folder}")
    set(folder "${parent}")
  endwhile()
endforeach()

# SPDX-License-Identifier: MIT
# The folders an install makes, for its manifest (install_manifest.txt),
# from which cmake/uninstall.cmake removes them again once they are empty.
# Included by the install script; the folders are those of the installed
# prefix, looked for under DESTDIR when the install is staged.

# Takes the first line off the text in the variable text_var into the
# variable line_var. Paths may hold any bytes but the line end, so a
# manifest is read whole and split with this.
macro(lumivane_pop_line text_var line_var)
  string(FIND "${${text_var}}" "\n" lumivane_line_end)
  if(lumivane_line_end EQUAL -1)
    set(${line_var} "${${text_var}}")
    set(${text_var} "")
  else()
    string(SUBSTRING "${${text_var}}" 0 ${lumivane_line_end} ${line_var})
    math(EXPR lumivane_line_end "${lumivane_line_end} + 1")
    string(SUBSTRING "${${text_var}}" ${lumivane_line_end} -1 ${text_var})
  endif()
endmacro()

# out: every folder on the way to each of folders (relative ones under the
# prefix) that does not exist yet, deepest first; then the folders that the
# last install from build_dir made and that are still there, so that
# installing again keeps them in the manifest.
function(lumivane_missing_folders out folders build_dir)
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
  if(CMAKE_INSTALL_COMPONENT)
    set(manifest "${build_dir}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
  else()
    set(manifest "${build_dir}/install_manifest.txt")
  endif()
  if(EXISTS "${manifest}")
    file(READ "${manifest}" previous)
    while(NOT previous STREQUAL "")
      lumivane_pop_line(previous path)
      if(NOT path STREQUAL "" AND IS_DIRECTORY "$ENV{DESTDIR}${path}" AND NOT IS_SYMLINK "$ENV{DESTDIR}${path}")
        list(APPEND missing "${path}")
      endif()
    endwhile()
  endif()
  list(REMOVE_DUPLICATES missing)
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Adds to the manifest those of the folders missing before the install
# that it made, and gives them the install's folder mode: the install makes
# them with the umask's bits taken away (a package built under umask 077
# would hold 0700 folders), and a folder that was there before keeps its own.
function(lumivane_record_made_folders missing)
  foreach(folder IN LISTS missing)
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${folder}")
      file(CHMOD "$ENV{DESTDIR}${folder}" DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

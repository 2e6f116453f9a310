# SPDX-License-Identifier: MIT
# The Windows resources of the saver, configured from the project: the
# version record's numbers are project()'s version with a fourth part 0,
# its texts the version the packages carry (the commit between releases),
# its copyright the line of LICENSE; the manifest's assembly version is the
# same four numbers.
function(lumivane_windows_resources target)
  set(LUMIVANE_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." ", " LUMIVANE_VERSION_COMMAS "${LUMIVANE_VERSION_DOTS}")
  file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" LUMIVANE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT LUMIVANE_COPYRIGHT)
    message(FATAL_ERROR "LICENSE names no copyright holder")
  endif()
  # Quotes inside a resource string are doubled.
  string(REPLACE "\"" "\"\"" LUMIVANE_COPYRIGHT "${LUMIVANE_COPYRIGHT}")
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/resources")
  set(LUMIVANE_ICON "${PROJECT_SOURCE_DIR}/resources/lumivane.ico")
  set(LUMIVANE_MANIFEST "${generated}/lumivane.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/resources/lumivane.manifest.in" "${LUMIVANE_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/resources/lumivane.rc.in" "${generated}/lumivane.rc" @ONLY)
  target_sources(${target} PRIVATE "${generated}/lumivane.rc")
  set_source_files_properties("${generated}/lumivane.rc" PROPERTIES OBJECT_DEPENDS
    "${LUMIVANE_ICON};${LUMIVANE_MANIFEST}")
  # For the scripts that check and package the build.
  file(WRITE "${generated}/version.txt" "${LUMIVANE_VERSION}\n${LUMIVANE_VERSION_DOTS}\n")
endfunction()

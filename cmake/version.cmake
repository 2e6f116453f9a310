# SPDX-License-Identifier: MIT
# The version of the packages and the manual pages: the project's version,
# and between releases the commit it was built from, so that every later
# commit makes a package that sorts higher:
#   0.1.0~git20261216174215.ba3c571   (commit date in UTC, short hash)
# A tagged release (tag v<version> on the commit) and a build outside git
# keep the plain version. The "~" sorts the commit builds before the release
# they lead up to; once that release is tagged on an earlier commit, the
# commits after it use "+", which sorts after the release:
#   0.1.0+git20261218093000.4e1f2a7
# Sets LUMIVANE_VERSION and LUMIVANE_VERSION_DATE (the commit's time as
# seconds since 1970, or the configure time outside git).
set(LUMIVANE_VERSION "${PROJECT_VERSION}")
string(TIMESTAMP LUMIVANE_VERSION_DATE "%s" UTC)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct%n%h
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE lumivane_commit RESULT_VARIABLE lumivane_git_result
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" tag --points-at HEAD --list "v${PROJECT_VERSION}"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE lumivane_release_tag ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  # 0 when the release's tag is on HEAD or an earlier commit of it.
  execute_process(COMMAND "${GIT_EXECUTABLE}" merge-base --is-ancestor "refs/tags/v${PROJECT_VERSION}" HEAD
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    RESULT_VARIABLE lumivane_after_release OUTPUT_QUIET ERROR_QUIET)
  if(lumivane_git_result EQUAL 0 AND lumivane_commit MATCHES "^([0-9]+)\n([0-9a-f]+)$")
    set(LUMIVANE_VERSION_DATE "${CMAKE_MATCH_1}")
    set(lumivane_hash "${CMAKE_MATCH_2}")
    if(lumivane_release_tag STREQUAL "")
      # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
      set(lumivane_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
      set(ENV{SOURCE_DATE_EPOCH} "${LUMIVANE_VERSION_DATE}")
      string(TIMESTAMP lumivane_stamp "%Y%m%d%H%M%S" UTC)
      set(ENV{SOURCE_DATE_EPOCH} "${lumivane_saved_epoch}")
      if(lumivane_after_release EQUAL 0)
        set(lumivane_separator "+")
      else()
        set(lumivane_separator "~")
      endif()
      set(LUMIVANE_VERSION "${PROJECT_VERSION}${lumivane_separator}git${lumivane_stamp}.${lumivane_hash}")
    endif()
    # A new commit or tag configures again, so a rebuild never keeps an old
    # version.
    foreach(ref HEAD logs/HEAD refs/tags packed-refs)
      execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-path ${ref}
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE lumivane_ref_file ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(EXISTS "${lumivane_ref_file}")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${lumivane_ref_file}")
      endif()
    endforeach()
  endif()
endif()
message(STATUS "Lumivane version ${LUMIVANE_VERSION}")

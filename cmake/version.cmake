# SPDX-License-Identifier: MIT
# The version of the packages and the manual pages: the project's version,
# and between releases the commit it was built from, so that every later
# commit makes a package that sorts higher:
#   0.1.0~git20261216174215.ba3c571   (commit date in UTC, short hash)
# A tagged release (tag v<version> on the commit) keeps the plain version.
# The "~" sorts the commit builds before the release they lead up to; once
# that release is tagged on an earlier commit, the commits after it use "+",
# which sorts after the release:
#   0.1.0+git20261218093000.4e1f2a7
# When git cannot tell where the tree stands (no git, a tree made by
# `git archive`, also when unpacked inside another repository, a repository
# git refuses to read, a shallow clone without the release's tag) the configure step says so, and the version takes
# "~~", which sorts below every build of this version that git could place:
#   0.1.0~~unknown                     (nothing known)
#   0.1.0~~git20261218093000.4e1f2a7   (a shallow clone: the commit is known)
# Such a build installs, but makes no package (cmake/package.cmake) unless
# the version is given: cmake -DLUMIVANE_VERSION=0.1.0+git20261218093000.4e1f2a7
# Sets LUMIVANE_VERSION, LUMIVANE_VERSION_DATE (the commit's time as seconds
# since 1970; without git SOURCE_DATE_EPOCH, or else the time of the top
# CMakeLists.txt, which `git archive` sets to the commit's) and
# LUMIVANE_VERSION_KNOWN (OFF when the version is a guess).

# Runs git in the source tree: out the output, ok whether it succeeded,
# error its first line of complaint.
function(lumivane_git out ok error)
  execute_process(COMMAND "${GIT_EXECUTABLE}" ${ARGN}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE output ERROR_VARIABLE complaint RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "\n.*" "" complaint "${complaint}")
  set(${out} "${output}" PARENT_SCOPE)
  if(result EQUAL 0)
    set(${ok} ON PARENT_SCOPE)
  else()
    set(${ok} OFF PARENT_SCOPE)
  endif()
  set(${error} "${complaint}" PARENT_SCOPE)
endfunction()

# out: seconds as YYYYMMDDHHMMSS in UTC (string(TIMESTAMP) formats
# SOURCE_DATE_EPOCH when it is set).
function(lumivane_utc_stamp out seconds)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
  string(TIMESTAMP stamp "%Y%m%d%H%M%S" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()

set(lumivane_given_version "$CACHE{LUMIVANE_VERSION}")
set(LUMIVANE_VERSION "${PROJECT_VERSION}~~unknown")
set(LUMIVANE_VERSION_KNOWN OFF)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(LUMIVANE_VERSION_DATE "$ENV{SOURCE_DATE_EPOCH}")
else()
  file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" LUMIVANE_VERSION_DATE "%s" UTC)
endif()
set(lumivane_unknown_why "git is not installed")

find_package(Git QUIET)
if(GIT_FOUND)
  lumivane_git(lumivane_commit lumivane_git_ok lumivane_unknown_why log -1 --format=%ct%n%h)
  # A tree unpacked inside another repository would take that one's commit.
  lumivane_git(lumivane_top ignored ignored rev-parse --show-toplevel)
  get_filename_component(lumivane_top "${lumivane_top}" REALPATH)
  get_filename_component(lumivane_source "${PROJECT_SOURCE_DIR}" REALPATH)
  if(lumivane_git_ok AND NOT lumivane_top STREQUAL lumivane_source)
    set(lumivane_git_ok OFF)
    set(lumivane_unknown_why "the sources are not the top of the repository ${lumivane_top}")
  endif()
  if(NOT lumivane_git_ok OR NOT lumivane_commit MATCHES "^([0-9]+)\n([0-9a-f]+)$")
    if(lumivane_unknown_why STREQUAL "")
      set(lumivane_unknown_why "git log gave no commit")
    endif()
  else()
    set(LUMIVANE_VERSION_DATE "${CMAKE_MATCH_1}")
    set(lumivane_hash "${CMAKE_MATCH_2}")
    lumivane_utc_stamp(lumivane_stamp "${LUMIVANE_VERSION_DATE}")
    lumivane_git(lumivane_release_tag ignored ignored tag --points-at HEAD --list "v${PROJECT_VERSION}")
    # ON when the release's tag is on HEAD or an earlier commit of it.
    lumivane_git(ignored lumivane_after_release ignored
      merge-base --is-ancestor "refs/tags/v${PROJECT_VERSION}" HEAD)
    lumivane_git(lumivane_shallow ignored ignored rev-parse --is-shallow-repository)
    if(NOT lumivane_release_tag STREQUAL "")
      set(LUMIVANE_VERSION "${PROJECT_VERSION}")
      set(LUMIVANE_VERSION_KNOWN ON)
    elseif(lumivane_after_release)
      set(LUMIVANE_VERSION "${PROJECT_VERSION}+git${lumivane_stamp}.${lumivane_hash}")
      set(LUMIVANE_VERSION_KNOWN ON)
    elseif(lumivane_shallow STREQUAL "true")
      # The release may be tagged on a commit the clone does not hold.
      set(LUMIVANE_VERSION "${PROJECT_VERSION}~~git${lumivane_stamp}.${lumivane_hash}")
      set(lumivane_unknown_why "a shallow clone, which may lack the tag v${PROJECT_VERSION} of an earlier commit")
    else()
      set(LUMIVANE_VERSION "${PROJECT_VERSION}~git${lumivane_stamp}.${lumivane_hash}")
      set(LUMIVANE_VERSION_KNOWN ON)
    endif()
    # A new commit or tag configures again, so a rebuild never keeps an old
    # version.
    foreach(ref HEAD logs/HEAD refs/tags packed-refs shallow)
      lumivane_git(lumivane_ref_file ignored ignored rev-parse --path-format=absolute --git-path ${ref})
      if(EXISTS "${lumivane_ref_file}")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${lumivane_ref_file}")
      endif()
    endforeach()
  endif()
endif()
if(NOT lumivane_given_version STREQUAL "")
  set(LUMIVANE_VERSION "${lumivane_given_version}")
  set(LUMIVANE_VERSION_KNOWN ON)
  message(STATUS "Lumivane version ${LUMIVANE_VERSION} (given)")
elseif(LUMIVANE_VERSION_KNOWN)
  message(STATUS "Lumivane version ${LUMIVANE_VERSION}")
else()
  message(WARNING "The version is not known from git (${lumivane_unknown_why}): building "
    "${LUMIVANE_VERSION}, which sorts below every release and commit build of ${PROJECT_VERSION}. "
    "To build a package, give the version: -DLUMIVANE_VERSION=<version>")
endif()

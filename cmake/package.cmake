# SPDX-License-Identifier: MIT
# The Debian package, made from a release build with `cpack -G DEB`
# (scripts/package.sh configures that build with Debian's hardening flags):
# the programs in /usr/bin, the launcher in xscreensaver's hack folder and
# its description in xscreensaver's config folder, the manual pages, and the
# copyright and changelog files Debian wants in /usr/share/doc/lumivane.
# The dependencies are read from the libraries the programs link
# (dpkg-shlibdeps).
set(LUMIVANE_DEB_MAINTAINER "Lumivane developers <lumivane@users.noreply.invalid>" CACHE STRING
  "The Debian package's maintainer, as Name <address>")
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VENDOR "${LUMIVANE_CREDITS_NAME}")
set(CPACK_PACKAGE_VERSION "${LUMIVANE_VERSION}")
# A package whose version git could not tell would claim a place among the
# releases it may not have: cpack refuses it unless the version was given.
if(NOT LUMIVANE_VERSION_KNOWN)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/deb/version-unknown.cmake" "message(FATAL_ERROR
  \"The version is not known from git (${LUMIVANE_VERSION}): to build a package, configure \"
  \"again with -DLUMIVANE_VERSION=<version> (for scripts/package.sh: \"
  \"LUMIVANE_PACKAGE_CMAKE_ARGS=-DLUMIVANE_VERSION=<version>)\")\n")
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/deb/version-unknown.cmake")
else()
  file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/deb/version-unknown.cmake")
endif()
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/packagemodes.cmake")
# The time every file of the package carries, for scripts/package.sh.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/deb/source-date-epoch" "${LUMIVANE_VERSION_DATE}\n")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Debian's synopsis must not start with the package's name.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wave field screen saver in three colours")
set(CPACK_PACKAGE_DESCRIPTION "Lumivane draws three sine waves summed per pixel on a gradient
through three colours. It runs full screen (Lumivane.scr /s), as a preview
inside another window (/p), and as an xscreensaver hack (lumivane); its
settings dialog is Lumivane.scr with no argument.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install scripts name the prefix the package installs to, not the
# folder CPack stages it in: the launcher records where Lumivane.scr is.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMIVANE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xscreensaver runs the hack, but the saver and its dialog need no daemon,
# so it is only suggested, as Debian's own hack packages do; xwininfo finds
# the root window for --root when the launcher is run by hand.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, x11-utils")
# md5sums and the other control files with the modes Debian's policy gives.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# /usr/share/doc/lumivane: the licence in Debian's machine-readable form,
# made from LICENSE, and the changelog entry of this build.
set(lumivane_docdir "${CMAKE_INSTALL_DATADIR}/doc/lumivane")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" lumivane_license_lines)
set(lumivane_license_body "")
set(lumivane_past_notice OFF)
foreach(line IN LISTS lumivane_license_lines)
  # The text after the title and the copyright line is the licence itself.
  if(lumivane_past_notice)
    if(line STREQUAL "")
      string(APPEND lumivane_license_body " .\n")
    else()
      string(APPEND lumivane_license_body " ${line}\n")
    endif()
  elseif(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(LUMIVANE_COPYRIGHT "${CMAKE_MATCH_1}")
    set(lumivane_past_notice ON)
  endif()
endforeach()
# The blank line that follows the copyright line opens no paragraph.
string(REGEX REPLACE "^ \\.\n" "" LUMIVANE_LICENSE_TEXT "${lumivane_license_body}")
string(REGEX REPLACE "\n$" "" LUMIVANE_LICENSE_TEXT "${LUMIVANE_LICENSE_TEXT}")
configure_file(cmake/deb/copyright.in "${CMAKE_CURRENT_BINARY_DIR}/deb/copyright" @ONLY)

set(LUMIVANE_DEB_VERSION "${LUMIVANE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(lumivane_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${LUMIVANE_VERSION_DATE}")
string(TIMESTAMP LUMIVANE_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${lumivane_saved_epoch}")
configure_file(cmake/deb/changelog.in "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian" @ONLY)
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian.gz"
  COMMAND gzip -9 -n -f -k "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian"
  DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian" VERBATIM)
add_custom_target(lumivane_changelog ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian.gz")
# They describe the Debian package: an install under another prefix (per
# user, /usr/local) leaves them out.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${lumivane_docdir}\" TYPE FILE
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
      FILES \"${CMAKE_CURRENT_BINARY_DIR}/deb/copyright\" \"${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian.gz\")
  endif()")
# Stripping leaves the compiler's .comment section; Debian's packages drop it.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program Lumivane.scr lumivane-render)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      endforeach()
    endif()")
endif()
include(CPack)

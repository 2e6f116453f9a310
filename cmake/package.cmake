# SPDX-License-Identifier: MIT
# The Debian package, made from a release build with `cpack -G DEB`:
# the programs in /usr/bin, the launcher in xscreensaver's hack folder and
# its description in xscreensaver's config folder. The dependencies are
# read from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VENDOR "${LUMIVANE_CREDITS_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lumivane screen saver: a wave field in three colours")
set(CPACK_PACKAGE_DESCRIPTION "Lumivane draws three sine waves summed per pixel on a gradient
through three colours. It runs full screen (Lumivane.scr /s), as a preview
inside another window (/p), and as an xscreensaver hack (lumivane); its
settings dialog is Lumivane.scr with no argument.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install scripts name the prefix the package installs to, not the
# folder CPack stages it in: the launcher records where Lumivane.scr is.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
if(LUMIVANE_CREDITS_CONTACT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMIVANE_CREDITS_NAME} <${LUMIVANE_CREDITS_CONTACT}>")
else()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMIVANE_CREDITS_NAME}")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xscreensaver runs the hack; xwininfo finds the root window for --root
# when the launcher is run by hand.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x11-utils")
include(CPack)

# SPDX-License-Identifier: MIT
# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS):
# every folder of the package 0755, as Debian's are. The install sets the
# folders it makes itself, but cpack makes the prefix's folder (usr) before
# the install runs, with the builder's umask narrowing its mode.
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type d -exec chmod 0755 {} +
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not give the package's folders mode 0755 in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

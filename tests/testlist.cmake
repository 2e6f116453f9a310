# SPDX-License-Identifier: MIT
# The Qt Test programs of tests/, kept once for the Linux build
# (tests/CMakeLists.txt) and the Windows build (tests/windows/CMakeLists.txt).
# Each includer defines lumivane_unit_test(<name> [WINDOWS] [GUI]) first;
# the program is built from <name>.cpp in tests/.
#   WINDOWS  also built by the Windows compiler and run under Wine (the
#            others use POSIX calls or the X11 layer)
#   GUI      shows widgets, which under Wine needs the minimal platform
lumivane_unit_test(tst_wavefield WINDOWS)
lumivane_unit_test(tst_kernels WINDOWS GUI)
lumivane_unit_test(tst_qtlumivane WINDOWS GUI)
lumivane_unit_test(tst_lumivane1f WINDOWS GUI)
lumivane_unit_test(tst_initext WINDOWS)
lumivane_unit_test(tst_rest)
lumivane_unit_test(tst_settings)
lumivane_unit_test(tst_savepath)
lumivane_unit_test(tst_colorbutton)
lumivane_unit_test(tst_colorchooser)
lumivane_unit_test(tst_credits)
lumivane_unit_test(tst_dialogsize)
lumivane_unit_test(tst_dialogsave)
lumivane_unit_test(tst_dialogaccess)
lumivane_unit_test(tst_usersettings)
lumivane_unit_test(tst_settingslocation)
lumivane_unit_test(tst_robustness)
lumivane_unit_test(tst_commandline)
lumivane_unit_test(tst_runoptions)
lumivane_unit_test(tst_toolkitsettings)

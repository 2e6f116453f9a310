// SPDX-License-Identifier: MIT
// The plugins a static Qt links into the executable: the Windows platform
// and its native style.
#include <QtPlugin>

Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
Q_IMPORT_PLUGIN(QWindowsVistaStylePlugin)

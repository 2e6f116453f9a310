// SPDX-License-Identifier: MIT
// The static Qt of the Windows build has no offscreen platform; the widget
// tests run on the minimal one, which a static program must import.
#include <QtPlugin>

Q_IMPORT_PLUGIN(QMinimalIntegrationPlugin)

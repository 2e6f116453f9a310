// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// The three modes, each run until it ends, with the application's
// arguments (the toolkit's options taken out): the mode switch first, then
// what the mode takes.
class ModeRun
{
public:
    // "/s [options]": full screen on every screen.
    static int saver(const QStringList &arguments);
    // "/p <handle> [options]": the live preview inside the host window.
    static int preview(const QStringList &arguments);
    // "/c:<handle>" (owned by that window) and anything else: the dialog.
    static int settings(const QStringList &arguments);
};

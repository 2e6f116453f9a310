// SPDX-License-Identifier: MIT
// Saves the settings beside itself over and over, each save with values
// derived from one number n: colours n, n+1, n+2 and rate n % 1000 + 1.
// Prints a line after every completed save; a test kills it mid-loop.
#include "effect/qtlumivane.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    uint n = QCoreApplication::arguments().value(1).toUInt();
    QtLumivane widget;
    widget.findChild<QTimer *>()->stop();
    for (;;) {
        widget.setColor1(QColor::fromRgb(n & 0xFFFFFF));
        widget.setColor2(QColor::fromRgb((n + 1) & 0xFFFFFF));
        widget.setColor3(QColor::fromRgb((n + 2) & 0xFFFFFF));
        widget.setFps(int(n % 1000 + 1));
        if (widget.saveSettings()) {
            std::printf("%u\n", n);
            std::fflush(stdout);
        }
        ++n;
    }
}

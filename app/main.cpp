// SPDX-License-Identifier: MIT
// Start-up: the screen-saver switches choose one of three modes.
//   /s [options]             full screen on every screen
//   /p <handle> [options]    live preview inside the host window <handle>
//   /c:<handle>   the settings dialog, owned by the window <handle>
//   anything else the settings dialog
#include "commandline.h"
#include "moderun.h"
#include "runoptions.h"
#include "startupcheck.h"
#include "platform/startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const CommandLine commandLine(argc, argv);
    // A terminal's question is answered with no display and no window.
    if (Platform::answersTerminal() && RunOptions::answer(commandLine.firstArgument()))
        return 0;
    const std::string refused = StartupCheck::refusal(commandLine);
    if (!refused.empty()) {
        std::fprintf(stderr, "Lumivane: %s\n", refused.c_str());
        return 1;
    }
    const QByteArray mode = commandLine.mode();
    // The saver covers each whole screen.
    if (mode == "/s")
        CommandLine::dropGeometryOptions(&argc, argv);
    for (const QString &line : CommandLine::dropIrregularFiles(&argc, argv))
        std::fprintf(stderr, "Lumivane: %s\n", line.toLocal8Bit().constData());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt"));
    const QStringList arguments = QCoreApplication::arguments();
    if (mode == "/s")
        return ModeRun::saver(arguments);
    if (mode == "/p")
        return ModeRun::preview(arguments);
    return ModeRun::settings(arguments);
}

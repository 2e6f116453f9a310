// SPDX-License-Identifier: MIT
// Start-up: the screen-saver switches choose one of three modes.
//   /s [options]             full screen on every screen
//   /p <handle> [options]    live preview inside the host window <handle>
//   /c:<handle>   the settings dialog, owned by the window <handle>
//   anything else the settings dialog
#include "dialog/lumivane3f.h"
#include "commandline.h"
#include "lumivane2f.h"
#include "runoptions.h"
#include "saversession.h"
#include "platform/nativewindow.h"
#include "platform/sessionbus.h"
#include "platform/startup.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

#ifdef LUMIVANE_STATIC_QT
#include <QtPlugin>
Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
Q_IMPORT_PLUGIN(QWindowsVistaStylePlugin)
#endif

namespace {

const int kUsageError = 2;
// How long the dialog waits for the session bus to answer before it goes
// on without it: a bus that answers at all does so within milliseconds.
const int kSessionBusWait = 2000;

// The options after the mode's own arguments, for every effect widget of
// the run; each argument not used is said on its own line.
Settings::Overrides takeOptions(const QStringList &options)
{
    QStringList problems;
    const Settings::Overrides overrides = RunOptions::parse(options, &problems);
    for (const QString &problem : problems)
        std::fprintf(stderr, "Lumivane: %s\n", problem.toLocal8Bit().constData());
    return overrides;
}

int runSaver(const QStringList &arguments)
{
    const Settings::Overrides overrides = takeOptions(arguments.mid(2));
    return SaverSession::run(QGuiApplication::screens(), overrides);
}

int previewError(const char *message, const QString &argument)
{
    std::fprintf(stderr, "Lumivane: %s: \"%s\"\n", message, argument.toLocal8Bit().constData());
    return kUsageError;
}

int runPreview(const QStringList &arguments)
{
    if (arguments.size() < 3) {
        std::fprintf(stderr, "Lumivane: /p needs the host window's handle as a decimal number\n");
        return kUsageError;
    }
    const QString &text = arguments.at(2);
    std::int32_t number = 0;
    if (!RunOptions::windowNumber(QStringRef(&text), &number))
        return previewError("the preview handle is not a window number", text);
    const Platform::WindowHandle host = Platform::hostFromNumber(number);
    if (!Platform::windowExists(host))
        return previewError("no window has the preview handle", text);

    const Settings::Overrides overrides = takeOptions(arguments.mid(3));
    Lumivane2F preview(host, overrides);
    if (!preview.isEmbedded())
        return previewError("the preview cannot be placed in the window", text);
    preview.show();
    return QApplication::exec();
}

// The window that "/c:<handle>" names, or 0 when the argument names none:
// Windows opens a saver's settings with the handle of its own Screen Saver
// Settings window.
Platform::WindowHandle settingsOwner(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("/c:"), Qt::CaseInsensitive))
        return 0;
    std::int32_t number = 0;
    if (!RunOptions::windowNumber(argument.midRef(3), &number))
        return 0;
    const Platform::WindowHandle owner = Platform::hostFromNumber(number);
    return Platform::windowExists(owner) ? owner : 0;
}

int runSettings(Platform::WindowHandle owner)
{
    Lumivane3F dialog;
    if (owner)
        dialog.placeOver(owner);
    dialog.show();
    // Only now: Qt sets a dialog's owner from its own windows as it shows it.
    if (owner && Platform::setOwner(Platform::WindowHandle(dialog.winId()), owner))
        dialog.blockOwner(owner);
    return QApplication::exec();
}

// The saver and the preview need no session bus, and one that does not
// answer would hold their first show; the dialog keeps it for screen
// readers unless it does not answer soon. None is started for it.
void chooseSessionBus(const QByteArray &mode)
{
    if (mode != "/s" && mode != "/p") {
        switch (Platform::sessionBusState(kSessionBusWait)) {
        case Platform::SessionBus::Answers:
            return;
        case Platform::SessionBus::Silent:
            std::fprintf(stderr, "Lumivane: the session bus does not answer; going on without it (no screen reader)\n");
            break;
        case Platform::SessionBus::Missing:
            break;
        }
    }
    Platform::keepOffSessionBus();
}

// Platforms that show no window to anyone, where a full-screen saver would
// run with no input to end it.
bool showsNoWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine(argc, argv);
#ifndef Q_OS_WIN
    // A terminal's question is answered with no display and no window.
    if (RunOptions::answer(commandLine.firstArgument()))
        return 0;
#endif
    const std::string refused = Platform::prepareForLimits();
    if (!refused.empty()) {
        std::fprintf(stderr, "Lumivane: %s\n", refused.c_str());
        return 1;
    }
    const std::string noDisplay = Platform::missingDisplay(commandLine.platform(), commandLine.display());
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "Lumivane: no display to open a window on (%s)\n", noDisplay.c_str());
        return 1;
    }
    Platform::leaveOutOpenGl();
    const QByteArray modeBefore = commandLine.mode();
    chooseSessionBus(modeBefore);
    // The saver covers each whole screen.
    if (modeBefore == "/s")
        CommandLine::dropGeometryOptions(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() <= 1)
        return runSettings(0);
    const QString mode = arguments.at(1).toLower();
    if (mode == QLatin1String("/s") && showsNoWindows()) {
        std::fprintf(stderr, "Lumivane: no display to open a window on (the %s platform shows no windows)\n",
                     QGuiApplication::platformName().toLocal8Bit().constData());
        return 1;
    }
    if (mode == QLatin1String("/s"))
        return runSaver(arguments);
    if (mode == QLatin1String("/p"))
        return runPreview(arguments);
    return runSettings(settingsOwner(arguments.at(1)));
}

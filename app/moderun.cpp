// SPDX-License-Identifier: MIT
#include "moderun.h"

#include "dialog/lumivane3f.h"
#include "lumivane2f.h"
#include "runoptions.h"
#include "saversession.h"
#include "platform/nativewindow.h"
#include "platform/toolkitsettings.h"

#include <QApplication>

#include <cstdio>

namespace {

const int kUsageError = 2;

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

int previewError(const char *message, const QString &argument)
{
    std::fprintf(stderr, "Lumivane: %s: \"%s\"\n", message, argument.toLocal8Bit().constData());
    return kUsageError;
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
    // Before the colour dialog reads its custom colours.
    Platform::guardToolkitSettings();
    Lumivane3F dialog;
    if (owner)
        dialog.placeOver(owner);
    dialog.show();
    // Only now: Qt sets a dialog's owner from its own windows as it shows it.
    if (owner && Platform::setOwner(Platform::WindowHandle(dialog.winId()), owner))
        dialog.blockOwner(owner);
    return QApplication::exec();
}

// Platforms that show no window to anyone, where a full-screen saver would
// run with no input to end it.
bool showsNoWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

int ModeRun::saver(const QStringList &arguments)
{
    if (showsNoWindows()) {
        std::fprintf(stderr, "Lumivane: no display to open a window on (the %s platform shows no windows)\n",
                     QGuiApplication::platformName().toLocal8Bit().constData());
        return 1;
    }
    const Settings::Overrides overrides = takeOptions(arguments.mid(2));
    return SaverSession::run(QGuiApplication::screens(), overrides);
}

int ModeRun::preview(const QStringList &arguments)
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

int ModeRun::settings(const QStringList &arguments)
{
    return runSettings(arguments.size() > 1 ? settingsOwner(arguments.at(1)) : 0);
}

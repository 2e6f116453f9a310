// SPDX-License-Identifier: MIT
// X11 side of what is settled before the toolkit starts: whether its
// display can be opened, and what it loads as it starts.
#include "platform.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

namespace Platform {

namespace {

// The toolkit's platform: "-platform name" on the command line, else
// QT_QPA_PLATFORM, else the X11 one ("xcb").
QByteArray platformName(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "-platform" || option == "--platform")
            return argv[i + 1];
    }
    const QByteArray fromEnvironment = qgetenv("QT_QPA_PLATFORM");
    return fromEnvironment.isEmpty() ? QByteArray("xcb") : fromEnvironment;
}

// The display named by "-display name" on the command line, or null.
const char *displayArgument(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-display") == 0 || qstrcmp(argv[i], "--display") == 0)
            return argv[i + 1];
    }
    return nullptr;
}

// Whether the X server named (null: by DISPLAY) accepts a connection.
bool displayAnswers(const char *name)
{
    xcb_connection_t *c = xcb_connect(name, nullptr);
    const bool answers = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return answers;
}

} // namespace

std::string missingDisplay(int argc, char *argv[])
{
    QByteArray missing;
    for (const QByteArray &platform : platformName(argc, argv).split(';')) {
        QByteArray why;
        if (platform.startsWith("xcb")) {
            const char *named = displayArgument(argc, argv);
            if (!named && qEnvironmentVariableIsEmpty("DISPLAY"))
                why = "DISPLAY is not set";
            else if (!displayAnswers(named))
                why = "the X display " + (named ? QByteArray(named) : qgetenv("DISPLAY")) + " does not answer";
        } else if (platform.startsWith("wayland")) {
            if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
                why = "WAYLAND_DISPLAY is not set";
        }
        if (why.isEmpty())
            return {};
        if (missing.isEmpty())
            missing = why;
    }
    return missing.toStdString();
}

void leaveOutOpenGl()
{
    // Without this, Qt's X11 platform loads a GL driver as it starts (where
    // there is only Mesa's software one, with a compiler library of a
    // hundred megabytes): about half of the time from the start to the
    // first frame. A value the user set is kept.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

} // namespace Platform

// SPDX-License-Identifier: MIT
#include "commandline.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// The toolkit's command-line options that take a value of their own.
bool toolkitOptionTakesValue(const QByteArray &option)
{
    static const char *const withValue[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
                                              "display", "geometry", "qwindowgeometry", "qwindowicon", "icon",
                                              "qwindowtitle", "title", "name", "session", "style",
                                              "stylesheet", "visual", "ncols", "cmap" };
    const QByteArray name = option.startsWith("--") ? option.mid(2) : option.mid(1);
    for (const char *known : withValue) {
        if (name == known)
            return true;
    }
    return false;
}

// The toolkit's command-line switches that take no value; it takes them out
// of the arguments the application sees, as it does the options above.
bool toolkitSwitch(const QByteArray &option)
{
    static const char *const switches[] = { "reverse", "widgetcount", "testability", "nograb", "dograb", "sync" };
    const QByteArray name = option.startsWith("--") ? option.mid(2) : option.mid(1);
    for (const char *known : switches) {
        if (name == known)
            return true;
    }
    return name.startsWith("style=") || name.startsWith("stylesheet=") || name.startsWith("qmljsdebugger=");
}

} // namespace

CommandLine::CommandLine(int argc, char *argv[])
    : _iArgc(argc)
    , _ppArgv(argv)
{
}

QString CommandLine::firstArgument() const
{
    return _iArgc > 1 ? QString::fromLocal8Bit(_ppArgv[1]) : QString();
}

QByteArray CommandLine::mode() const
{
    for (int i = 1; i < _iArgc; ++i) {
        const QByteArray argument(_ppArgv[i]);
        if (toolkitOptionTakesValue(argument))
            ++i;
        else if (!toolkitSwitch(argument))
            return argument.toLower();
    }
    return {};
}

// The toolkit takes its options from anywhere on the command line, so
// every argument is looked at, values included.
const char *CommandLine::valueOf(const char *option) const
{
    const QByteArray twoDashes = QByteArray("-") + option;
    for (int i = 1; i + 1 < _iArgc; ++i) {
        if (qstrcmp(_ppArgv[i], option) == 0 || qstrcmp(_ppArgv[i], twoDashes.constData()) == 0)
            return _ppArgv[i + 1];
    }
    return nullptr;
}

const char *CommandLine::platform() const
{
    return valueOf("-platform");
}

const char *CommandLine::display() const
{
    return valueOf("-display");
}

void CommandLine::dropGeometryOptions(int *argc, char *argv[])
{
    dropValueOptions(argc, argv, { "geometry", "qwindowgeometry" });
}

void CommandLine::dropValueOptions(int *argc, char *argv[], std::initializer_list<const char *> names)
{
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const QByteArray option(argv[i]);
        const QByteArray name = option.startsWith("--") ? option.mid(2) : option.mid(1);
        if (option.startsWith('-') && std::find(names.begin(), names.end(), name) != names.end()) {
            ++i;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    *argc = kept;
}

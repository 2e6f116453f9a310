// SPDX-License-Identifier: MIT
#include "commandline.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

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

// The toolkit's options whose value is a file it reads, as "-name file" or,
// for the style sheet, also "-stylesheet=file".
const char *const kFileOptions[] = { "stylesheet", "qwindowicon", "icon" };
const char kStyleSheetJoined[] = "-stylesheet=";

bool isFileOption(const QByteArray &option)
{
    const QByteArray name = option.startsWith("--") ? option.mid(2) : option.mid(1);
    return option.startsWith('-') && std::find(std::begin(kFileOptions), std::end(kFileOptions), name) != std::end(kFileOptions);
}

// A file that exists and is not a regular one (or a link to one).
bool isIrregularFile(const QByteArray &path)
{
    const QFileInfo file(QFile::decodeName(path));
    return file.exists() && !file.isFile();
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

QStringList CommandLine::dropIrregularFiles(int *argc, char *argv[])
{
    QStringList said;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const QByteArray option(argv[i]);
        const int joined = option.indexOf(kStyleSheetJoined);
        QByteArray file;
        if (joined >= 0)
            file = option.mid(joined + int(sizeof kStyleSheetJoined) - 1);
        else if (isFileOption(option) && i + 1 < *argc)
            file = argv[i + 1];
        if (!file.isEmpty() && isIrregularFile(file)) {
            said << QStringLiteral("the option %1 names \"%2\", which is not a regular file; going on without it")
                        .arg(QString::fromLocal8Bit(joined >= 0 ? option.left(joined + 11) : option),
                             QString::fromLocal8Bit(file));
            if (joined < 0)
                ++i;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    *argc = kept;
    return said;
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

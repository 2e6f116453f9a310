// SPDX-License-Identifier: MIT
#include "runoptions.h"

#include "settings/colorname.h"

#include <QRegularExpression>

#include <cstdio>

#ifndef LUMIVANE_VERSION
#define LUMIVANE_VERSION "unknown"
#endif

// Only a dashed name can be an option, so a bare word comes back Unknown, and parse() relies on
// that to tell a value from the next option. The match is exact and case-sensitive, and anything
// from "=" on must already be cut off: "--rate" and "-rate" give Rate, "--rate=30" gives Unknown.
RunOptions::Option RunOptions::option(const QString &argument)
{
    QString name = argument;
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 2);
    else if (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    else
        return Option::Unknown;
    if (name == QLatin1String("color1"))
        return Option::Color1;
    if (name == QLatin1String("color2"))
        return Option::Color2;
    if (name == QLatin1String("color3"))
        return Option::Color3;
    if (name == QLatin1String("rate"))
        return Option::Rate;
    if (name == QLatin1String("fps"))
        return Option::Fps;
    return Option::Unknown;
}

// Returns 0 for text that is no acceptable rate; parse() reads 0 as failure, so MinimumRate has to
// stay above 0.
int RunOptions::rate(const QString &text)
{
    // At most nine digits, so toInt() below cannot overflow; a minus sign, a fraction or empty
    // text does not match.
    static const QRegularExpression number(QStringLiteral("^\\+?[0-9]{1,9}$"));
    if (!number.match(text).hasMatch())
        return 0;
    const int value = text.toInt();
    return value >= Settings::MinimumRate && value <= Settings::MaximumRate ? value : 0;
}

// Later arguments overwrite earlier ones: "--rate 20 --rate 50" leaves 50. Only a value that
// passes its check is stored, so a field nobody set stays as Overrides constructs it.
Settings::Overrides RunOptions::parse(const QStringList &arguments, QStringList *problems)
{
    Settings::Overrides overrides;
    auto problem = [problems](const QString &line) {
        if (problems)
            problems->append(line);
    };
    for (int i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasValue = false;
        const int equals = name.indexOf(QLatin1Char('='));
        // Splits at the first "=": "--rate=30" becomes the name "--rate" and the value "30".
        // "--rate=" counts as having a value, an empty one, so it is reported as a bad rate and
        // does not swallow the next argument.
        if (name.startsWith(QLatin1Char('-')) && equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            hasValue = true;
        }
        const Option which = option(name);
        if (which == Option::Unknown) {
            problem(QStringLiteral("unknown option \"%1\" ignored").arg(arguments.at(i)));
            continue;
        }
        if (which == Option::Fps) {
            if (hasValue)
                problem(QStringLiteral("%1 takes no value; \"%2\" ignored").arg(name, arguments.at(i)));
            else
                overrides.text = true;
            continue;
        }
        // The next argument is the value unless it is an option of ours.
        if (!hasValue && i + 1 < arguments.size() && option(arguments.at(i + 1)) == Option::Unknown) {
            // Advancing i here keeps the loop from reading the value again as an option. In
            // "--color1 --rate 30" the second argument is an option, so --color1 is reported as
            // lacking a value and the rate is still set. In "--rate -5" the "-5" is no option, so
            // it is taken and then refused by rate().
            value = arguments.at(++i);
            hasValue = true;
        }
        if (!hasValue) {
            problem(QStringLiteral("%1 needs a value; the settings file's is kept").arg(name));
            continue;
        }
        if (which == Option::Rate) {
            const int fps = rate(value);
            if (fps == 0)
                problem(QStringLiteral("%1: \"%2\" is not a whole number from %3 to %4; the settings file's rate is kept")
                            .arg(name, value)
                            .arg(Settings::MinimumRate)
                            .arg(Settings::MaximumRate));
            else
                overrides.fps = fps;
            continue;
        }
        // Only the three colours get this far. Their enumerators must stay consecutive, as the
        // index is the distance from Color1: Color3 stores into colors[2].
        const QColor parsed = ColorName::parse(value);
        if (!parsed.isValid()) {
            problem(QStringLiteral("%1: \"%2\" is not a colour (%3); the settings file's is kept")
                        .arg(name, value, ColorName::forms()));
            continue;
        }
        // The colour options are in the order of the palette.
        overrides.colors[size_t(int(which) - int(Option::Color1))] = parsed;
    }
    return overrides;
}

bool RunOptions::windowNumber(const QStringRef &text, std::int32_t *number)
{
    bool ok = false;
    // Read as 64 bits so that both the signed and the unsigned spelling fit before the range
    // check.
    const qlonglong value = text.toLongLong(&ok, 10);
    // On failure *number is left untouched. The accepted range runs from -2147483648 to
    // 4294967295; "4294967295" and "-1" share their low 32 bits, so both give -1.
    if (!ok || value == 0 || value < qlonglong(INT32_MIN) || value > qlonglong(UINT32_MAX))
        return false;
    // The low 32 bits are the handle, whichever way it was written.
    *number = std::int32_t(std::uint32_t(quint64(value)));
    return true;
}

RunOptions::Request RunOptions::request(const QString &firstArgument)
{
    // -help as xscreensaver's hacks spell it.
    if (firstArgument == QLatin1String("-h") || firstArgument == QLatin1String("--help")
        || firstArgument == QLatin1String("-help"))
        return Request::Help;
    if (firstArgument == QLatin1String("--version"))
        return Request::Version;
    return Request::None;
}

QString RunOptions::helpText()
{
    // Each arg() fills the lowest-numbered marker left, so the minimum goes to %1 and the maximum
    // to %2; another percent sign followed by a digit in this text would upset that.
    return QStringLiteral(
               "Usage: Lumivane.scr [/s | /p HANDLE | /c[:HANDLE]] [options]\n"
               "Lumivane, a screen saver: three sine waves summed per pixel, on a gradient\n"
               "through three colours.\n"
               "\n"
               "The first argument chooses the mode (upper case works too):\n"
               "  /s             the saver, full screen on every screen\n"
               "  /p HANDLE      a live preview inside the window HANDLE (a decimal number)\n"
               "  /c:HANDLE      the settings dialog, modal to the window HANDLE\n"
               "  anything else, or nothing: the settings dialog\n"
               "\n"
               "Options of /s and /p, for this run only (the settings file is not changed):\n"
               "  --color1 C     first colour: #rgb, #rrggbb, rrggbb or a colour name\n"
               "  --color2 C     second colour\n"
               "  --color3 C     third colour\n"
               "  --rate N       frames a second, %1 to %2\n"
               "  --fps          start with the statistics overlay shown\n"
               "Each may also be written with one dash, or as --rate=30.\n"
               "\n"
               "  -h, --help     this text (-help too)\n"
               "  --version      the version\n"
               "\n"
               "Keys in the saver: Space shows the statistics, 0, 1 and 2 choose the threads,\n"
               "T runs as fast as possible; any other key, a click or moving the mouse ends it.\n")
        .arg(Settings::MinimumRate)
        .arg(Settings::MaximumRate);
}

QString RunOptions::versionText()
{
    // LUMIVANE_VERSION has to be a string literal when the build defines it.
    return QStringLiteral("Lumivane %1\n").arg(QLatin1String(LUMIVANE_VERSION));
}

// Needs no application object, so main() can call it before creating one and exit when it returns
// true.
bool RunOptions::answer(const QString &firstArgument)
{
    const Request asked = request(firstArgument);
    if (asked == Request::None)
        return false;
    const QString text = asked == Request::Help ? helpText() : versionText();
    // fputs() adds no newline; both texts end with their own.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return true;
}

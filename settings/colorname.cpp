// SPDX-License-Identifier: MIT
#include "colorname.h"

#include <QRegularExpression>

// Turns text into a palette colour by matching it against strict patterns before the toolkit's
// parser sees it, and gives the accepted forms for messages.
QColor ColorName::parse(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$|^#([0-9A-Fa-f]{3})$"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z]+$"));
    QColor color;
    // Bare "ff8000" gets its '#' here; bare "123" matches neither pattern and stays invalid.
    if (hex.match(text).hasMatch())
        color.setNamedColor(text.startsWith(QLatin1Char('#')) ? text : QLatin1Char('#') + text);
    else if (name.match(text).hasMatch() && text.compare(QLatin1String("transparent"), Qt::CaseInsensitive) != 0
             && QColor::isValidColor(text))
        color.setNamedColor(text);
    return color;
}

QString ColorName::forms()
{
    return QStringLiteral("#rgb, #rrggbb, rrggbb or a colour name");
}

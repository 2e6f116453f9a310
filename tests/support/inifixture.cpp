// SPDX-License-Identifier: MIT
#include "inifixture.h"

#include "settings/initext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QtTest>

QString iniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Lumivane.ini");
}

// A failed check returns from this function only; the calling test runs on, marked as failed.
void writeIni(const QByteArray &contents)
{
    static int written = 0;
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), qint64(contents.size()));
    // Bytes still buffered would be written on closing and replace the time set below.
    file.flush();
    // The first file is dated 99999 seconds back, the next 99998, so times differ even for writes
    // within the same second.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-100000 + ++written),
                             QFileDevice::FileModificationTime));
}

QByteArray readIni()
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool put(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QString keysDifferFromToolkit(const QByteArray &text, const SettingsFile::Values &values, const QSettings &toolkit)
{
    const IniText::Entries lines = IniText::entries(text);
    for (const char *key : { "Color1", "Color2", "Color3", "Fps" }) {
        const QString name = QLatin1String(key);
        QStringList ofKey;
        for (const auto &line : lines)
            if (line.first == name)
                ofKey.append(line.second);
        // For "Fps=10" followed by "Fps=20", ours must be 10 and the toolkit's 20. A key without
        // lines compares as an empty string, and the separate contains() test tells a missing key
        // from an empty value.
        if (values.contains(name) != toolkit.contains(name) || values.value(name) != ofKey.value(0)
            || (ofKey.isEmpty() ? QString() : ofKey.last()) != toolkit.value(name).toString())
            return name + QStringLiteral(": ours \"") + values.value(name) + QStringLiteral("\", the toolkit's \"")
                + toolkit.value(name).toString() + QLatin1Char('"');
    }
    return {};
}

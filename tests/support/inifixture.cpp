// SPDX-License-Identifier: MIT
#include "inifixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QtTest>

QString iniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Lumivane.ini");
}

void writeIni(const QByteArray &contents)
{
    static int written = 0;
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), qint64(contents.size()));
    file.flush();
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-100000 + ++written),
                             QFileDevice::FileModificationTime));
}

QByteArray readIni()
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

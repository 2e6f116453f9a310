// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The settings file of a test program: Lumivane.ini beside its executable,
// which CTest runs from a temporary copy of its folder.
QString iniPath();

// Writes the file as an editor would. Each file gets a modification time
// of its own: the toolkit's ini reader, which some tests compare against,
// trusts what it cached while a file keeps its size and time.
void writeIni(const QByteArray &contents);

// The file's bytes; empty when there is none.
QByteArray readIni();

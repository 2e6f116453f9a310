// SPDX-License-Identifier: MIT
#pragma once

#include "settings/settingsfile.h"

#include <QByteArray>
#include <QString>

class QSettings;

// The settings file of a test program: Lumivane.ini beside its executable,
// which CTest runs from a temporary copy of its folder.
QString iniPath();

// Writes the file as an editor would. Each file gets a modification time
// of its own: the toolkit's ini reader, which some tests compare against,
// trusts what it cached while a file keeps its size and time.
void writeIni(const QByteArray &contents);

// The file's bytes; empty when there is none.
QByteArray readIni();

// Where our reading of the ini text differs from the toolkit's for one of
// the four keys: a key is there for both or neither, ours is the first
// line of the key (values as read from text), the toolkit's the last.
// Empty when they agree.
QString keysDifferFromToolkit(const QByteArray &text, const SettingsFile::Values &values, const QSettings &toolkit);

// Any file's bytes; "(none)" where it cannot be read.
QByteArray contentsOf(const QString &path);

// Writes the file whole; false when it cannot.
bool put(const QString &path, const QByteArray &contents);

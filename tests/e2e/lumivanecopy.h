// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A copy of Lumivane.scr in a temporary directory of its own, so that the
// settings file it reads and writes lives beside the copy and never in the
// build tree. Runs of the copy still going when it is destroyed are killed.
class LumivaneCopy
{
public:
    LumivaneCopy();
    ~LumivaneCopy();
    LumivaneCopy(const LumivaneCopy &) = delete;
    LumivaneCopy &operator=(const LumivaneCopy &) = delete;

    bool isValid() const { return _bValid; }
    QString program() const;
    QString settingsFile() const;
    bool writeSettings(const QByteArray &_sIniText);
    // The file's bytes; empty when there is no file.
    QByteArray settingsText() const;

    // Starts the copy; the process stays owned by this object.
    QProcess *start(const QStringList &_vArguments, const QProcessEnvironment &_environment);
    // How long a run may take to end once told to (a key, a closed host, a
    // bad argument). It only bounds a failure: ending takes well under a
    // second on a quiet machine and a few under the sanitizers on a busy one.
    static constexpr int EndTimeout = 60000;
    // True when the run ended by itself within the timeout, not by a crash.
    static bool waitForExit(QProcess *_pProcess, int _iTimeout);
    // For failure messages: how the run stands, with what it wrote to stderr.
    static QByteArray describe(QProcess *_pProcess);

private:
    QTemporaryDir _dir;
    bool _bValid = false;
    std::vector<std::unique_ptr<QProcess>> _vRuns;
};

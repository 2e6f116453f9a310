// SPDX-License-Identifier: MIT
#include "lumivanecopy.h"

#include <QFile>
#include <QTest>

// Copies the program under test into a temporary directory, runs it there and reports how runs
// end. Whether the copy succeeded is kept for isValid(), to be asked before start(). Processes
// made by start() stay in _vRuns, so the pointers handed out hold until this object is destroyed.
LumivaneCopy::LumivaneCopy()
{
    _bValid = _dir.isValid() && QFile::copy(QStringLiteral(LUMIVANE_E2E_PROGRAM), program());
}

LumivaneCopy::~LumivaneCopy()
{
    // This body runs before the members are destroyed, so runs are killed and given up to five
    // seconds each to end before _dir removes their directory.
    for (auto &run : _vRuns) {
        if (run->state() != QProcess::NotRunning) {
            run->kill();
            run->waitForFinished(5000);
        }
    }
}

QString LumivaneCopy::program() const
{
    return _dir.filePath(QStringLiteral("Lumivane.scr"));
}

QString LumivaneCopy::settingsFile() const
{
    return _dir.filePath(QStringLiteral("Lumivane.ini"));
}

bool LumivaneCopy::writeSettings(const QByteArray &text)
{
    QFile file(settingsFile());
    // write() returns the number of bytes taken, or -1, so a short write is a failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QByteArray LumivaneCopy::settingsText() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcess *LumivaneCopy::start(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // Growing the vector moves the unique_ptrs, not the processes, so pointers from earlier calls
    // stay valid.
    _vRuns.push_back(std::make_unique<QProcess>());
    QProcess *run = _vRuns.back().get();
    run->setProcessEnvironment(environment);
    run->setWorkingDirectory(_dir.path());
    run->start(program(), arguments);
    return run;
}

bool LumivaneCopy::waitForExit(QProcess *process, int timeout)
{
    return QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, timeout)
        && process->exitStatus() == QProcess::NormalExit;
}

QByteArray LumivaneCopy::describe(QProcess *process)
{
    QByteArray text;
    if (process->state() != QProcess::NotRunning)
        text = "still running";
    else if (process->exitStatus() == QProcess::CrashExit)
        text = "crashed";
    else
        text = "exited with " + QByteArray::number(process->exitCode());
    // Peeked, not read: the test may still want to look at it.
    const QProcess::ProcessChannel channel = process->readChannel();
    // peek() looks at the current read channel only, so stderr is selected for it and the caller's
    // channel put back afterwards.
    process->setReadChannel(QProcess::StandardError);
    const QByteArray errors = process->peek(4096);
    process->setReadChannel(channel);
    return errors.isEmpty() ? text : text + ", stderr: " + errors;
}

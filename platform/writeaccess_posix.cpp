// SPDX-License-Identifier: MIT
#include "writeaccess.h"

#include <cerrno>

#include <unistd.h>

namespace Platform {

namespace {

// Tests an existing path, or a missing one's folder, with access(); errno, read straight after a
// failure, tells a refusal from other trouble.
bool refused()
{
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

} // namespace

bool mayWriteFile(const QByteArray &nativePath)
{
    if (access(nativePath.constData(), F_OK) == 0)
        return access(nativePath.constData(), W_OK) == 0 || !refused();
    const int slash = nativePath.lastIndexOf('/');
    // Gives "." for "a", "/" for "/a" and "/b" for "/b/a".
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : nativePath.left(slash);
    return access(folder.constData(), W_OK | X_OK) == 0 || !refused();
}

} // namespace Platform

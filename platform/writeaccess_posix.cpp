// SPDX-License-Identifier: MIT
#include "writeaccess.h"

#include <unistd.h>

namespace Platform {

bool mayWriteFile(const QByteArray &nativePath)
{
    if (access(nativePath.constData(), F_OK) == 0)
        return access(nativePath.constData(), W_OK) == 0;
    const int slash = nativePath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : nativePath.left(slash);
    return access(folder.constData(), W_OK | X_OK) == 0;
}

} // namespace Platform

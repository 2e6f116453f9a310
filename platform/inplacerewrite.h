// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace Platform {

// Rewrites a small open file in place, for a file that may be written in a
// folder that may not: no new file can be made there to rename over it.
// Unlike a rename this is not one step for a reader, so the order keeps
// the old text whole for as long as it can: the part that grows the file
// is written first, past the old end (where a full disk or a file size
// limit stops it, the file is cut back and the old text is whole); only
// then are the old bytes overwritten, which needs no new space, and the
// file cut to its new length. A write that still fails there puts the old
// text back. File gives writeAt(offset, data, size), resize(size) and
// flush(), each false on failure with the system's error kept by File.
template<typename File>
bool rewriteInPlace(File &file, const QByteArray &old, const QByteArray &contents)
{
    const qint64 oldSize = old.size();
    const qint64 newSize = contents.size();
    if (newSize > oldSize
        && !file.writeAt(oldSize, contents.constData() + oldSize, newSize - oldSize)) {
        file.keepingError([&] { file.resize(oldSize); });
        return false;
    }
    if (file.writeAt(0, contents.constData(), qMin(oldSize, newSize)) && file.resize(newSize) && file.flush())
        return true;
    file.keepingError([&] {
        file.writeAt(0, old.constData(), oldSize);
        file.resize(oldSize);
        file.flush();
    });
    return false;
}

} // namespace Platform

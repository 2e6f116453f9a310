// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace Platform {

// What a rewrite in place pads the text with while the file is longer than
// its new text: a blank, which a reader passes over.
constexpr char kRewritePad = ' ';

// Rewrites a small open file in place, for a file that may be written in a
// folder that may not: no new file can be made there to rename over it.
// Unlike a rename this is not one step for a reader, so each step leaves a
// file that reads as the old text or the new one, whenever the program is
// stopped: a file that grows is first lengthened with blanks past its old
// end (where a full disk or a file size limit stops that, the file is cut
// back and the old text is whole); then the new text, followed by blanks
// up to the old length, overwrites it in one write, which needs no new
// space; only then is the file cut to the new text's length. Blanks left
// after the last line by a stop before that cut are cut by
// SettingsFile::finishInterruptedSave. A write that still fails puts the
// old text back. File gives writeAt(offset, data, size), resize(size) and
// flush(), each false on failure with the system's error kept by File.
template<typename File>
bool rewriteInPlace(File &file, const QByteArray &old, const QByteArray &contents)
{
    const qint64 oldSize = old.size();
    const qint64 newSize = contents.size();
    if (newSize > oldSize) {
        const QByteArray blanks(int(newSize - oldSize), kRewritePad);
        if (!file.writeAt(oldSize, blanks.constData(), blanks.size())) {
            file.keepingError([&] { file.resize(oldSize); });
            return false;
        }
    }
    const QByteArray padded = contents + QByteArray(int(qMax<qint64>(0, oldSize - newSize)), kRewritePad);
    if (file.writeAt(0, padded.constData(), padded.size()) && (newSize >= oldSize || file.resize(newSize))
        && file.flush())
        return true;
    file.keepingError([&] {
        file.writeAt(0, old.constData(), oldSize);
        file.resize(oldSize);
        file.flush();
    });
    return false;
}

} // namespace Platform

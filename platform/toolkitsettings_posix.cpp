// SPDX-License-Identifier: MIT
// The toolkit keeps its own settings in QtProject.conf in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
#include "toolkitsettings.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the toolkit's settings go when they may not be kept: a path below
// a device, where no folder or file can ever be made or read.
const char kNowhere[] = "/dev/null";

// Whether a part of path, from the top, belongs to neither root nor this
// user (a link by its own owner): that user could point it elsewhere.
// What is missing from there on this user makes itself.
bool passesThroughOthers(const QByteArray &path)
{
    const uid_t self = ::geteuid();
    for (int slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? path : path.left(slash);
        struct stat entry;
        if (::lstat(prefix.constData(), &entry) != 0)
            return false;
        if (entry.st_uid != 0 && entry.st_uid != self)
            return true;
        if (slash < 0)
            return false;
    }
}

} // namespace

namespace Platform {

void guardToolkitSettings()
{
    // The folder the toolkit itself would use, named explicitly either way
    // so that the choice holds whatever the toolkit looked at before.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray file = QFile::encodeName(folder) + "/QtProject.conf";
    const bool unsafe = !folder.startsWith(QLatin1Char('/')) || passesThroughOthers(file);
    const QString kept = unsafe ? QString::fromLatin1(kNowhere) : folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kept);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, kept);
}

} // namespace Platform

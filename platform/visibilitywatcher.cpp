// SPDX-License-Identifier: MIT
#include "visibilitywatcher.h"

#include <QCoreApplication>

#include <utility>

namespace Platform {

// Holds the watches in one hash from id to window, callback and last answer, for the platform
// class that derives from it. A watch starts with the answer seen() gives at that moment, and
// report() later compares fresh answers with the stored ones and calls back on a difference. The
// free functions at the end reach the watcher through existing() and accept that there may be
// none.
QPointer<VisibilityWatcher> VisibilityWatcher::s_pWatcher;

VisibilityWatcher::VisibilityWatcher()
    : QObject(QCoreApplication::instance())
{
    s_pWatcher = this;
    // Leaves the filters by itself when the application deletes it.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

int VisibilityWatcher::add(WindowHandle window, VisibilityChanged changed)
{
    const int id = _iNextId++;
    _watches.insert(id, Watch { window, std::move(changed), seen(window) });
    return id;
}

bool VisibilityWatcher::canBeSeen(int id) const
{
    const auto found = _watches.constFind(id);
    return found == _watches.constEnd() || found->seen;
}

void VisibilityWatcher::unwatch(int id)
{
    if (_watches.remove(id))
        ended(id);
}

bool VisibilityWatcher::isWatched(WindowHandle window) const
{
    for (const Watch &watch : _watches) {
        if (watch.window == window)
            return true;
    }
    return false;
}

void VisibilityWatcher::report()
{
    // A callback may end watches, its own or others: walk a copy of the ids.
    const QList<int> ids = _watches.keys();
    for (int id : ids) {
        const auto found = _watches.find(id);
        if (found == _watches.end())
            continue;
        const bool now = seen(found->window);
        if (now == found->seen)
            continue;
        found->seen = now;
        // A copy, because a callback that ends its own watch removes the entry found points into.
        // The answer is stored before the call, so canBeSeen() inside it already agrees.
        const VisibilityChanged changed = found->changed;
        changed(now);
    }
}

bool canBeSeen(int watch)
{
    const VisibilityWatcher *watcher = VisibilityWatcher::existing();
    return !watcher || watcher->canBeSeen(watch);
}

void unwatchVisibility(int watch)
{
    if (VisibilityWatcher *watcher = VisibilityWatcher::existing())
        watcher->unwatch(watch);
}

} // namespace Platform

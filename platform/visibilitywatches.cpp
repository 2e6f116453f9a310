// SPDX-License-Identifier: MIT
#include "visibilitywatches.h"

#include <utility>

namespace Platform {

// Keeps watches in a hash from id to window, callback and last answer, and asks nothing of the
// window system itself: the caller supplies the first answer to add() and a function for later
// ones to report(). Ids count up from 1, so an id of 0 matches no watch.
int VisibilityWatches::add(WindowHandle window, VisibilityChanged changed, bool seen)
{
    const int id = _iNextId++;
    _watches.insert(id, Watch { window, std::move(changed), seen });
    return id;
}

void VisibilityWatches::remove(int id)
{
    _watches.remove(id);
}

bool VisibilityWatches::contains(WindowHandle window) const
{
    for (const Watch &watch : _watches) {
        if (watch.window == window)
            return true;
    }
    return false;
}

QList<WindowHandle> VisibilityWatches::windows() const
{
    QList<WindowHandle> result;
    for (const Watch &watch : _watches) {
        if (!result.contains(watch.window))
            result.append(watch.window);
    }
    return result;
}

bool VisibilityWatches::seen(int id) const
{
    const auto found = _watches.constFind(id);
    return found == _watches.constEnd() || found->seen;
}

void VisibilityWatches::report(const std::function<bool(WindowHandle)> &seen)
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
        // Copied before the call, since a callback that removes its own watch destroys the stored
        // one.
        const VisibilityChanged changed = found->changed;
        changed(now);
    }
}

} // namespace Platform

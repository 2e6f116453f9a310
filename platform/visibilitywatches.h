// SPDX-License-Identifier: MIT
#pragma once

#include "platform.h"

#include <QHash>

namespace Platform {

// The bookkeeping both platform layers keep for watchVisibility: which
// window each watch follows, its callback, and the answer it was last given.
class VisibilityWatches
{
public:
    int add(WindowHandle window, VisibilityChanged changed, bool seen);
    void remove(int id);
    bool isEmpty() const { return _watches.isEmpty(); }
    bool contains(WindowHandle window) const;
    QList<WindowHandle> windows() const;
    // The answer last given; yes for an id that watches nothing.
    bool seen(int id) const;
    // Asks seen for every watched window and calls back each watch whose
    // answer changed.
    void report(const std::function<bool(WindowHandle)> &seen);

private:
    struct Watch
    {
        WindowHandle window = 0;
        VisibilityChanged changed;
        bool seen = true;
    };

    QHash<int, Watch> _watches;
    int _iNextId = 1;
};

} // namespace Platform

// SPDX-License-Identifier: MIT
#pragma once

#include "visibility.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace Platform {

// What both platform layers share to follow whether windows can be seen:
// the watches with their callbacks and the answers they were last given,
// and the one watcher of the application, which is owned by the application
// object and sees its native events. Each platform derives its own and
// says in seen() what can be seen.
class VisibilityWatcher : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's watcher, or null while no platform has made one.
    static VisibilityWatcher *existing() { return s_pWatcher; }

    // The answer last given; yes for an id that watches nothing.
    bool canBeSeen(int id) const;
    void unwatch(int id);

protected:
    VisibilityWatcher();

    int add(WindowHandle window, VisibilityChanged changed);
    bool isEmpty() const { return _watches.isEmpty(); }
    bool isWatched(WindowHandle window) const;
    // Asks seen() for every watched window and calls back each watch whose
    // answer changed.
    void report();

    virtual bool seen(WindowHandle window) const = 0;
    // After a watch has ended.
    virtual void ended(int id) = 0;

private:
    struct Watch
    {
        WindowHandle window = 0;
        VisibilityChanged changed;
        bool seen = true;
    };

    QHash<int, Watch> _watches;
    int _iNextId = 1;

    static QPointer<VisibilityWatcher> s_pWatcher;
};

} // namespace Platform

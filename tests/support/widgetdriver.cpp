// SPDX-License-Identifier: MIT
#include "widgetdriver.h"

#include "effect/qtlumivane.h"

#include <QTimer>
#include <QtTest>

// Stops the widget's own QTimer before showing it, so that no timer tick comes between the test's
// calls to tick, which invokes slotTimer by name.
QTimer *frameTimer(QtLumivane &widget)
{
    return widget.findChild<QTimer *>();
}

void prepare(QtLumivane &widget)
{
    frameTimer(widget)->stop();
    widget.show();
}

void prepare(QtLumivane &widget, const QSize &size)
{
    frameTimer(widget)->stop();
    widget.resize(size);
    widget.show();
}

void tick(QtLumivane &widget)
{
    QVERIFY(QMetaObject::invokeMethod(&widget, "slotTimer"));
}

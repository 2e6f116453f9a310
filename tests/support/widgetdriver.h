// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

class QTimer;
class QtLumivane;

// The effect widget's frame timer.
QTimer *frameTimer(QtLumivane &widget);

// A shown widget whose timer only ticks when the test says so; resizes of
// a shown widget reach it at once. With a size, it is shown at that size.
void prepare(QtLumivane &widget);
void prepare(QtLumivane &widget, const QSize &size);

// One frame, as a tick of its timer renders it.
void tick(QtLumivane &widget);

// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

// Where two images first differ ("pixel x,y: aarrggbb != aarrggbb", or
// "sizes differ"), for a readable failure; empty when they are equal.
QString firstDifference(const QImage &a, const QImage &b);

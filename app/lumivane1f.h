// SPDX-License-Identifier: MIT
#pragma once

#include "effect/qtlumivane.h"

// A full-screen saver window. Its application-wide event filter ends the
// saver on a click, a key that is no command, or the eleventh mouse move.
class Lumivane1F : public QtLumivane
{
    Q_OBJECT

public:
    // Mouse moves allowed before the saver ends.
    static constexpr int MouseMoveLimit = 10;

    explicit Lumivane1F(QWidget *parent = nullptr);
    ~Lumivane1F() override;

    // The process-wide count of MouseMove events the filters have seen.
    static int mouseMoves();
    static void setMouseMoves(const int &_iValue);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

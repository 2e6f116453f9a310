// SPDX-License-Identifier: MIT
#pragma once

#include "effect/qtlumivane.h"

#include <QList>

class QScreen;

// A full-screen saver window. Its application-wide event filter ends the
// saver on a click, a key that is no command, or the eleventh move of the
// pointer on the screen (the pointer's screen position changed since the
// last counted move; however many MouseMove events one move makes).
class Lumivane1F : public QtLumivane
{
    Q_OBJECT

public:
    // Mouse moves allowed before the saver ends.
    static constexpr int MouseMoveLimit = 10;
    // Exit status of saver mode when there is no screen to show it on.
    static constexpr int NoScreenStatus = 1;

    // Saver mode: one full-screen window per screen for as long as the saver
    // runs (SaverSession), then the event loop; its result, or
    // NoScreenStatus with a line on stderr and no window.
    static int run(const QList<QScreen *> &screens);

    explicit Lumivane1F(QWidget *parent = nullptr);
    ~Lumivane1F() override;

    // The process-wide count of pointer moves the filters have counted.
    static int mouseMoves();
    static void setMouseMoves(const int &_iValue);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void showEvent(QShowEvent *event) override;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "effect/qtlumivane.h"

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
    explicit Lumivane1F(const Settings::Overrides &overrides = Settings::Overrides(), QWidget *parent = nullptr);
    ~Lumivane1F() override;

    // The process-wide count of pointer moves the filters have counted.
    static int mouseMoves();
    static void setMouseMoves(const int &_iValue);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void showEvent(QShowEvent *event) override;
};

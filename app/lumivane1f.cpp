// SPDX-License-Identifier: MIT
#include "lumivane1f.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>

#include <climits>

namespace {

int s_iMouseMoves = 0;

} // namespace

Lumivane1F::Lumivane1F(QWidget *parent)
    : QtLumivane(parent)
{
    setCursor(QCursor(Qt::BlankCursor));
    Platform::setScreenSaverRunning(true);
    QCoreApplication::instance()->installEventFilter(this);
}

Lumivane1F::~Lumivane1F()
{
    Platform::setScreenSaverRunning(false);
}

int Lumivane1F::mouseMoves()
{
    return s_iMouseMoves;
}

void Lumivane1F::setMouseMoves(const int &value)
{
    s_iMouseMoves = value;
}

bool Lumivane1F::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        close();
        return true;
    case QEvent::MouseMove:
        // Saturates: once past the limit every move ends the saver.
        if (s_iMouseMoves < INT_MAX)
            ++s_iMouseMoves;
        if (s_iMouseMoves > MouseMoveLimit) {
            close();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (!keyCommand(static_cast<QKeyEvent *>(event)->key()))
            close();
        return true;
    case QEvent::Close:
        QCoreApplication::quit();
        return true;
    default:
        return false;
    }
}

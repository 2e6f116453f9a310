// SPDX-License-Identifier: MIT
#include "focusring.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

FocusRing::FocusRing(QWidget *widget)
    : QFocusFrame(widget)
{
    // Not QFocusFrame::setWidget: that frame lies under the widget, around
    // it, and hides whenever the widget's style sheet changes.
    setGeometry(widget->rect());
    widget->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
    }
    return QFocusFrame::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!parentWidget()->hasFocus() || width() < 4 || height() < 4)
        return;
    // A band of one pixel each, the widget's own drawing left inside it.
    QPainter painter(this);
    const auto band = [&painter](const QRect &edge, const QColor &color) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(edge);
        path.addRect(edge.adjusted(1, 1, -1, -1));
        painter.fillPath(path, color);
    };
    band(rect(), darkTone());
    band(rect().adjusted(1, 1, -1, -1), lightTone());
}

// SPDX-License-Identifier: MIT
#include "focusring.h"

#include "qtbuttoncolor.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Draws a two-band focus mark over the window that holds a widget and keeps it aligned with that
// widget. Events from the widget and its ancestors reach the event filter, which either calls
// follow() to place, show or hide the ring, or just asks for a repaint. Painting works out both
// tones afresh, so a palette change needs no new geometry.
qreal relativeLuminance(const QColor &color)
{
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

// Ancestors below the window are watched too, since moving one shifts the widget within the window
// without sending the widget a move event.
FocusRing::FocusRing(QWidget *widget)
    : QFocusFrame(widget->window())
    , _pWidget(widget)
{
    // Not QFocusFrame::setWidget: that frame is drawn by the style, lies
    // under the widget and hides whenever the widget's style sheet changes.
    for (QWidget *watched = widget; watched && watched != parentWidget(); watched = watched->parentWidget())
        watched->installEventFilter(this);
    follow();
}

qreal FocusRing::contrast(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black: white against black gives 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor FocusRing::toneAgainst(const QColor &color)
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // The choice flips at a luminance near 0.18, where both ratios are about 4.6; a tie goes to
    // black.
    return contrast(black, color) >= contrast(white, color) ? black : white;
}

QColor FocusRing::outerTone() const
{
    // What lies around the widget: its parent's background.
    const QWidget *around = _pWidget ? _pWidget->parentWidget() : parentWidget();
    if (!around)
        around = parentWidget();
    return toneAgainst(around->palette().color(around->backgroundRole()));
}

QColor FocusRing::innerTone() const
{
    if (!_pWidget)
        return toneAgainst(palette().color(QPalette::Window));
    if (const auto *colorButton = qobject_cast<const QtButtonColor *>(_pWidget.data()))
        return toneAgainst(colorButton->color());
    return toneAgainst(_pWidget->palette().color(_pWidget->backgroundRole()));
}

void FocusRing::follow()
{
    if (!_pWidget || !_pWidget->hasFocus() || !_pWidget->isVisible()) {
        hide();
        return;
    }
    const QRect inWindow(_pWidget->mapTo(parentWidget(), QPoint(0, 0)), _pWidget->size());
    const int band = bandWidth();
    // Grows by one band only, as the inner band covers the widget's edge: a 100 by 30 widget at
    // (10, 20) gets a ring at (8, 18), 104 by 34.
    setGeometry(inWindow.adjusted(-band, -band, band, band));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        follow();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        update();
        break;
    default:
        break;
    }
    return QFocusFrame::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!_pWidget || !_pWidget->hasFocus())
        return;
    QPainter painter(this);
    const int band = bandWidth();
    const auto fillBand = [&painter, band](const QRect &outside, const QColor &color) {
        QPainterPath path;
        // Odd-even filling leaves the inner rectangle unpainted, so the widget shows through.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(outside);
        path.addRect(outside.adjusted(band, band, -band, -band));
        painter.fillPath(path, color);
    };
    fillBand(rect(), outerTone());
    fillBand(rect().adjusted(band, band, -band, -band), innerTone());
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QFocusFrame>
#include <QPointer>

// A two-tone frame around a widget while it has the keyboard focus: an
// outer band just outside the widget, over the window around it, and an
// inner band over the widget's own edge. Each band is black or white,
// whichever stands out more against what it covers (the outer one against
// the window's colour, the inner one against the widget's face), so the
// mark keeps at least 4.5:1 to both on any colour and under any scheme.
// Styles mark focus in their own ways, some of them alike to the default
// button's frame or lost on a face of the highlight colour; this one looks
// the same under every style.
//
// A focus frame to the accessibility tree, which leaves such frames out of
// the widget's children; it is a child of the widget's window, above the
// widget, and lets the mouse through.
class FocusRing : public QFocusFrame
{
    Q_OBJECT

public:
    // Follows widget's place, size and focus from now on.
    explicit FocusRing(QWidget *widget);

    // Each band's width, in pixels.
    static int bandWidth() { return 2; }
    // Of black and white, the one with the higher contrast to color.
    static QColor toneAgainst(const QColor &color);
    // The contrast ratio of two colours, 1 to 21, as WCAG measures it.
    static qreal contrast(const QColor &a, const QColor &b);

    QColor outerTone() const;
    QColor innerTone() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> _pWidget;
};

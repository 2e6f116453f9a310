// SPDX-License-Identifier: MIT
#pragma once

#include <QFocusFrame>

// A frame over the outer two pixels of a widget while it has the keyboard
// focus: a dark line outside a light one, so that one of them stands out
// on any colour under it, drawn the same under every style. Styles mark
// focus in their own ways, some of them alike to the default button's look
// or lost on a face of the highlight colour.
//
// A focus frame to the accessibility tree, which leaves such frames out of
// the widget's children; it lies inside the widget, over its drawing, and
// lets the mouse through.
class FocusRing : public QFocusFrame
{
    Q_OBJECT

public:
    // Follows widget's size and focus from now on; a child of widget.
    explicit FocusRing(QWidget *widget);

    // The two tones, outer and inner.
    static QColor darkTone() { return QColor(0, 0, 0); }
    static QColor lightTone() { return QColor(255, 255, 255); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>

// A push button whose whole background is one colour; a click lets the
// user pick another in the colour dialog.
class QtButtonColor : public QPushButton
{
    Q_OBJECT

public:
    explicit QtButtonColor(const QColor &_cColor, QWidget *parent = nullptr);

    void setColor(const QColor &_cColor);
    // The colour shown, as the style sheet put it into the palette.
    QColor color() const;

    // The size the application's style gives an empty push button, which
    // the style sheet's plain box would shrink; at least a square.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void colorChanged(const QColor &_cColor);

private slots:
    void slotClicked();
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>

// A push button whose whole background is one colour; a click lets the
// user pick another in the colour chooser.
class QtButtonColor : public QPushButton
{
    Q_OBJECT

public:
    explicit QtButtonColor(const QColor &_cColor, QWidget *parent = nullptr);

    void setColor(const QColor &_cColor);
    // What the colour is for, in words ("Color of the wave troughs"): the
    // tooltip says it with the colour and the button's key, set before.
    void setPurpose(const QString &_sPurpose);
    // The label that names the button to a screen reader, which need not
    // be the label's buddy (several buttons may share one label).
    void setLabel(QLabel *label) { _pLabel = label; }
    QLabel *label() const { return _pLabel; }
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

private:
    void updateTexts();

    QString _sPurpose;
    QPointer<QLabel> _pLabel;
};

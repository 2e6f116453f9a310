// SPDX-License-Identifier: MIT
#pragma once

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
    // The colour shown, as the style sheet put it into the palette.
    QColor color() const;

    // The size the application's style gives an empty push button, which
    // the style sheet's plain box would shrink; at least a square.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The edge drawn around the face: at least 3:1 against the window
    // colour, the scheme's dark colour where that is enough.
    QColor edgeColor() const;
    static QColor edgeAgainst(const QColor &_cWindow, const QColor &_cDark);

signals:
    void colorChanged(const QColor &_cColor);

protected:
    // A new scheme, or another parent, may ask for another edge: the
    // parent's palette is watched.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slotClicked();

private:
    void applyStyle();
    void updateTexts();

    QString _sFace;
    QString _sPurpose;
};

// SPDX-License-Identifier: MIT
#include "qtbuttoncolor.h"

#include <QColorDialog>
#include <QCursor>

QtButtonColor::QtButtonColor(const QColor &color, QWidget *parent)
    : QPushButton(parent)
{
    setCursor(QCursor(Qt::PointingHandCursor));
    // A bordered style sheet draws a plain box around its content; keep the
    // size the style gives a push button so the row stays as tall as before.
    setMinimumSize(sizeHint());
    setColor(color);
    connect(this, SIGNAL(clicked()), this, SLOT(slotClicked()));
}

void QtButtonColor::setColor(const QColor &color)
{
    // With a border rule Qt draws the style sheet's box instead of the
    // style's own bevel, which would shade or blend the colour: the face
    // shows exactly this colour on every style.
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid palette(dark)").arg(color.name()));
    emit colorChanged(color);
}

QColor QtButtonColor::color() const
{
    // The style sheet reaches the palette when the widget is polished.
    ensurePolished();
    return palette().color(QPalette::Window);
}

void QtButtonColor::slotClicked()
{
    const QColor chosen = QColorDialog::getColor(color(), parentWidget());
    if (chosen.isValid())
        setColor(chosen);
}

// SPDX-License-Identifier: MIT
#include "qtbuttoncolor.h"

#include <QColorDialog>
#include <QCursor>

QtButtonColor::QtButtonColor(const QColor &color, QWidget *parent)
    : QPushButton(parent)
{
    setCursor(QCursor(Qt::PointingHandCursor));
    setColor(color);
    connect(this, SIGNAL(clicked()), this, SLOT(slotClicked()));
}

void QtButtonColor::setColor(const QColor &color)
{
    setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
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

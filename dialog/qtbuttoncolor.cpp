// SPDX-License-Identifier: MIT
#include "qtbuttoncolor.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QStyle>
#include <QStyleOptionButton>

QtButtonColor::QtButtonColor(const QColor &color, QWidget *parent)
    : QPushButton(parent)
{
    setCursor(QCursor(Qt::PointingHandCursor));
    // A narrow dialog may squeeze the button down to a square.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setColor(color);
    connect(this, SIGNAL(clicked()), this, SLOT(slotClicked()));
}

void QtButtonColor::setColor(const QColor &color)
{
    // With a border rule Qt draws the style sheet's box instead of the
    // style's own bevel, which would shade or blend the colour: the face
    // shows exactly this colour on every style. Some styles fill their
    // focus indication over the face (Fusion a tinted gradient), so focus
    // shows as a wider frame in the highlight colour around it instead.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(dark); outline: none }"
                                 " QPushButton:focus { border: 2px solid palette(highlight) }")
                      .arg(color.name()));
    // What a screen reader says after the button's name.
    setAccessibleDescription(color.name());
    updateToolTip();
    emit colorChanged(color);
}

void QtButtonColor::setToolTipText(const QString &text)
{
    _sToolTipText = text;
    updateToolTip();
}

void QtButtonColor::updateToolTip()
{
    if (!_sToolTipText.isEmpty())
        setToolTip(_sToolTipText.arg(color().name()));
}

QColor QtButtonColor::color() const
{
    // The style sheet reaches the palette when the widget is polished.
    ensurePolished();
    return palette().color(QPalette::Window);
}

QSize QtButtonColor::sizeHint() const
{
    // As QPushButton measures an empty button, but asked of the application's
    // style: this widget's own style is the style sheet's.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, QStringLiteral("XXXX"));
    option.rect.setSize(text);
    return QApplication::style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
}

QSize QtButtonColor::minimumSizeHint() const
{
    const int height = sizeHint().height();
    return QSize(height, height);
}

void QtButtonColor::slotClicked()
{
    const QColor chosen = QColorDialog::getColor(color(), parentWidget());
    if (!chosen.isValid())
        return;
    setColor(chosen);
    // The focus came back as the colour dialog closed, and a screen reader
    // said the old colour then: told again, now that the description is
    // the new one.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// SPDX-License-Identifier: MIT
#include "qtbuttoncolor.h"

#include "colorchooser.h"
#include "colorwords.h"

#include <QApplication>
#include <QCursor>
#include <QKeySequence>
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
    // shows exactly this colour on every style. The focus shows as the
    // dialog's focus ring around it.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(dark); outline: none }")
                      .arg(color.name()));
    updateTexts();
    emit colorChanged(color);
}

void QtButtonColor::setPurpose(const QString &purpose)
{
    _sPurpose = purpose;
    updateTexts();
}

void QtButtonColor::updateTexts()
{
    // The colour in words and as #rrggbb: what a screen reader says after
    // the button's name, once for each change.
    const QColor shown = color();
    const QString words = tr("%1, %2").arg(ColorWords::describe(shown), shown.name());
    setAccessibleDescription(words);
    QString tip = _sPurpose.isEmpty() ? words : tr("%1: %2").arg(_sPurpose, words);
    // The key is no underlined letter here: the face shows only the colour.
    if (!shortcut().isEmpty())
        tip = tr("%1 (%2)").arg(tip, shortcut().toString(QKeySequence::NativeText));
    setToolTip(tip);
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
    // Alt and the colour's number click without focusing; the focus comes
    // back here from the chooser, as after a click by the mouse.
    setFocus(Qt::ShortcutFocusReason);
    const QString title = tr("%1 - Select Color").arg(accessibleName().isEmpty() ? _sPurpose : accessibleName());
    ColorChooser chooser(color(), title, parentWidget());
    // The new colour is shown, and described, before the focus comes back
    // here as the chooser closes: a screen reader then says it once.
    connect(&chooser, &ColorChooser::colorChosen, this, &QtButtonColor::setColor);
    chooser.exec();
}

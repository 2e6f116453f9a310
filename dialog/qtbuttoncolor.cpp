// SPDX-License-Identifier: MIT
#include "qtbuttoncolor.h"

#include "colorchooser.h"
#include "colorwords.h"
#include "focusring.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionButton>

QtButtonColor::QtButtonColor(const QColor &color, QWidget *parent)
    : QPushButton(parent)
{
    setCursor(QCursor(Qt::PointingHandCursor));
    // A narrow dialog may squeeze the button down to a square.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (parent)
        parent->installEventFilter(this);
    setColor(color);
    connect(this, SIGNAL(clicked()), this, SLOT(slotClicked()));
}

namespace {

// The contrast a control's edge needs against what lies around it (3:1),
// with room for a panel a style paints a shade off the window's colour (a
// group box's).
const qreal kEdgeContrast = 3.3;
// How many steps the edge takes from the scheme's dark colour towards
// black or white until it stands out that much.
const int kEdgeSteps = 8;

} // namespace

void QtButtonColor::setColor(const QColor &color)
{
    _sFace = color.name();
    applyStyle();
    updateTexts();
    emit colorChanged(color);
}

QColor QtButtonColor::edgeAgainst(const QColor &window, const QColor &dark)
{
    // The scheme's own dark line where it stands out enough; else blended
    // towards black or white, whichever stands out more, until it does: a
    // plain line, still far weaker than the focus ring's bands.
    const QColor tone = FocusRing::toneAgainst(window);
    QColor edge = dark.toRgb();
    for (int step = 1; step <= kEdgeSteps && FocusRing::contrast(edge, window) < kEdgeContrast; ++step) {
        const qreal share = qreal(step) / kEdgeSteps;
        const auto mix = [share](qreal from, qreal to) { return from + (to - from) * share; };
        edge = QColor::fromRgbF(mix(dark.redF(), tone.redF()), mix(dark.greenF(), tone.greenF()),
                                mix(dark.blueF(), tone.blueF()));
    }
    return edge;
}

QColor QtButtonColor::edgeColor() const
{
    // What lies around the button: its parent's background.
    const QWidget *around = parentWidget();
    const QPalette colors = around ? around->palette() : QApplication::palette(this);
    const QColor window = colors.color(around ? around->backgroundRole() : QPalette::Window);
    return edgeAgainst(window, colors.color(QPalette::Dark));
}

void QtButtonColor::applyStyle()
{
    // With a border rule Qt draws the style sheet's box instead of the
    // style's own bevel, which would shade or blend the colour: the face
    // shows exactly this colour on every style. The edge stands out
    // against the window also where the face has the window's colour; the
    // focus shows as the dialog's focus ring around it.
    const QString sheet = QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; outline: none }")
                              .arg(_sFace, edgeColor().name());
    // A new sheet changes the palette again: set only what differs.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void QtButtonColor::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyStyle();
}

bool QtButtonColor::eventFilter(QObject *watched, QEvent *event)
{
    // A new scheme reaches the parent; this button, whose palette its
    // style sheet set, keeps its own palette and hears nothing of it.
    if (watched == parentWidget() && event->type() == QEvent::PaletteChange)
        applyStyle();
    return QPushButton::eventFilter(watched, event);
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

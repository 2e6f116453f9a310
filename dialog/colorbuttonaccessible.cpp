// SPDX-License-Identifier: MIT
#include "colorbuttonaccessible.h"

#include "qtbuttoncolor.h"

#include <QKeySequence>

namespace {

// Qt asks with the object's own class name first and then with those of its base classes, so a
// subclass of QtButtonColor is served too.
QAccessibleInterface *colorButtonFactory(const QString &className, QObject *object)
{
    // The cast is unchecked; the class name vouches for the type.
    if (className == QLatin1String("QtButtonColor") && object && object->isWidgetType())
        return new ColorButtonAccessible(static_cast<QtButtonColor *>(object));
    return nullptr;
}

} // namespace

ColorButtonAccessible::ColorButtonAccessible(QtButtonColor *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

void ColorButtonAccessible::install()
{
    // A local static is initialised on the first call only, so later calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(colorButtonFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

QtButtonColor *ColorButtonAccessible::button() const
{
    // Holds because the constructor takes nothing but a QtButtonColor.
    return static_cast<QtButtonColor *>(widget());
}

QAccessible::State ColorButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The base class knows only plain widgets, so the held-down state is added here.
    state.pressed = button()->isDown();
    return state;
}

QStringList ColorButtonAccessible::actionNames() const
{
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void ColorButtonAccessible::doAction(const QString &actionName)
{
    // Covers the base class's actions too, such as setting the focus.
    if (!widget()->isEnabled())
        return;
    // Queued as a click by the mouse would be: the colour dialog it opens
    // runs an event loop of its own, which the caller must not wait in.
    if (actionName == pressAction())
        QMetaObject::invokeMethod(button(), "click", Qt::QueuedConnection);
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList ColorButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    // Without a shortcut, press is left to the base class like any other action.
    if (actionName == pressAction() && !button()->shortcut().isEmpty())
        return QStringList(button()->shortcut().toString(QKeySequence::NativeText));
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

QString ColorButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Accelerator && !button()->shortcut().isEmpty())
        return button()->shortcut().toString(QKeySequence::NativeText);
    // For an accelerator, the base class looks to the label's mnemonic.
    return QAccessibleWidget::text(t);
}

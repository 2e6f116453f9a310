// SPDX-License-Identifier: MIT
#include "previewaccessible.h"

#include <QWidget>

namespace {

// Presents the dialog's preview to accessibility clients as a childless animation. The factory,
// once installed, returns null for other objects, leaving them to Qt's other factories.
QAccessibleInterface *previewFactory(const QString &className, QObject *object)
{
    // Only the dialog's preview: the saver's windows show the same widget
    // to no screen reader.
    if (className != QLatin1String("QtLumivane") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->window()->inherits("Lumivane3F"))
        return nullptr;
    return new PreviewAccessible(widget);
}

} // namespace

PreviewAccessible::PreviewAccessible(QWidget *preview)
    : QAccessibleWidget(preview, QAccessible::Animation)
{
}

void PreviewAccessible::install()
{
    // The static's initialiser runs once, so a later call does not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(previewFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

// Count, child and index must agree that the credit labels stay out of the tree; the preview's
// description carries their text.
int PreviewAccessible::childCount() const
{
    return 0;
}

QAccessibleInterface *PreviewAccessible::child(int) const
{
    return nullptr;
}

int PreviewAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

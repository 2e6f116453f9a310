// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

// What a screen reader is told of the settings dialog's live preview: an
// animation with a name, and nothing inside it. The credits laid over it
// are the dialog's description, said once when the dialog opens, rather
// than labels read out whenever the dialog is activated.
class PreviewAccessible : public QAccessibleWidget
{
public:
    explicit PreviewAccessible(QWidget *preview);

    // Installs the interface for the settings dialog's preview, once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
};

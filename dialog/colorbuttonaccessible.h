// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

class QtButtonColor;

// What a screen reader is told of a colour button: a button that presses,
// with its name and colour, labelled by the label the dialog gave it even
// where that label's mnemonic reaches another of the buttons.
class ColorButtonAccessible : public QAccessibleWidget
{
public:
    explicit ColorButtonAccessible(QtButtonColor *button);

    // Installs the interface for every colour button, once.
    static void install();

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;

private:
    QtButtonColor *button() const;
};

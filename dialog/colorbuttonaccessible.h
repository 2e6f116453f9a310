// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

class QtButtonColor;

// What a screen reader is told of a colour button: a button that presses,
// with its name and colour, and the key that presses it (Alt and the
// colour's number), not the mnemonic of a label that stands before it.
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
    QString text(QAccessible::Text t) const override;

private:
    QtButtonColor *button() const;
};

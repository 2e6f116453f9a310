// SPDX-License-Identifier: MIT
#pragma once
// What the tests of the settings dialog share: finding its controls, the
// colour chooser answered, the room a dialog gets, a stored file, and a
// main that keeps the fonts at the DPI the program would show them.

#include "dialog/colorchooser.h"
#include "dialog/lumivane3f.h"
#include "support/testmain.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QByteArray>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QtTest>

#include <memory>

inline QPushButton *button(Lumivane3F &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

// A text as it shows: without the '&' that marks its mnemonic.
inline QString shownText(const QString &text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

inline QLabel *fpsLabel(Lumivane3F &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (shownText(label->text()).startsWith(QLatin1String("Frames per second")))
            return label;
    return nullptr;
}

// Answers the colour dialog that the next button click opens: looks for it
// among the top-level widgets whenever the event loop waits, until its
// modal loop runs, notes the colour it offers, sets the chosen one and
// accepts it. Nothing is answered once the context is gone, should no
// dialog open. A click by the keyboard opens the dialog from a timer, and
// in the loop nested there no timer or posted call of the test would run.
inline void acceptColorDialog(const QColor &chosen, QColor *offered, QObject *context)
{
    *offered = QColor();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   context, [chosen, offered, connection] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<ColorChooser *>(widget);
            if (dialog && dialog->isVisible()) {
                QObject::disconnect(*connection);
                *offered = dialog->currentColor();
                dialog->setCurrentColor(chosen);
                dialog->accept();
                return;
            }
        }
    });
}

// A screen where the dialog takes the sizes its DPI asks for.
inline const QRect kRoomy(0, 0, 4000, 3000);

// A settings file as a user left it.
inline const QByteArray kStored("[General]\nColor1=#112233\nColor2=#445566\nColor3=#778899\nFps=42\n");

// QTEST_MAIN would set Qt::AA_Use96Dpi, which draws text at 96 dpi whatever
// QT_FONT_DPI says; the dialog is tested with the fonts the program shows.
#define LUMIVANE_DIALOG_TEST_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        LumivaneTest::prepareProcess(); \
        QApplication app(argc, argv); \
        TestObject test; \
        return QTest::qExec(&test, argc, argv); \
    }

// SPDX-License-Identifier: MIT
// The settings dialog for the keyboard and screen readers: names, mnemonics,
// the keyboard's walk, what is told of a new colour and the focus mark.
// CTest runs this program from a temporary copy of its directory.
#include "dialog/colorchooser.h"
#include "dialog/focusring.h"
#include "dialog/lumivane3f.h"
#include "dialog/qtbuttoncolor.h"
#include "effect/qtlumivane.h"
#include "support/dialogdriver.h"
#include "support/inifixture.h"
#include "support/testmain.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#ifdef LUMIVANE_QT_GUI_PRIVATE
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

#include <algorithm>
#include <memory>

namespace {

// What a screen reader was told of one object, in order: the kind of each
// event and the object's description as it was then.
struct Told
{
    QObject *watched = nullptr;
    QVector<QPair<QAccessible::Event, QString>> events;
};
Told s_told;

void recordTold(QAccessibleEvent *event)
{
    if (event->object() != s_told.watched)
        return;
    const QAccessible::Event type = event->type();
    if (type != QAccessible::Focus && type != QAccessible::DescriptionChanged)
        return;
    QAccessibleInterface *accessible = event->accessibleInterface();
    s_told.events.append({ type, accessible ? accessible->text(QAccessible::Description) : QString() });
}

// What a screen reader says, as it says it from the events it is sent: a
// window activated, by its name and description; the focus, by the name and
// description of what has it, after any dialog it entered within the
// window ("dialog" where that has no name); a new name or description of
// what has the focus, by itself.
class Speech : public QObject
{
public:
    QStringList said;

    static QString named(QAccessibleInterface *told, const QString &between)
    {
        const QString name = told->text(QAccessible::Name);
        const QString description = told->text(QAccessible::Description);
        return description.isEmpty() ? name : name + between + description;
    }

    void focused(QAccessibleInterface *told)
    {
        QStringList entered;
        for (QAccessibleInterface *up = told->parent(); up && up->object() && up->parent(); up = up->parent()) {
            const auto *widget = qobject_cast<QWidget *>(up->object());
            if (widget && widget->isWindow())
                break;
            if (up->role() == QAccessible::Dialog) {
                const QString name = up->text(QAccessible::Name);
                entered.prepend(name.isEmpty() ? QStringLiteral("dialog") : name);
            }
        }
        said += entered;
        said.append(named(told, QStringLiteral(", ")));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
        if (event->type() == QEvent::WindowActivate && widget && widget->isWindow()) {
            if (QAccessibleInterface *told = QAccessible::queryAccessibleInterface(watched))
                said.append(named(told, QStringLiteral(". ")));
        }
        return false;
    }
};
Speech *s_speech = nullptr;

void recordSpeech(QAccessibleEvent *event)
{
    QAccessibleInterface *told = s_speech ? event->accessibleInterface() : nullptr;
    if (!told)
        return;
    switch (event->type()) {
    case QAccessible::Focus:
        s_speech->focused(told);
        break;
    case QAccessible::NameChanged:
        if (told->state().focused)
            s_speech->said.append(told->text(QAccessible::Name));
        break;
    case QAccessible::DescriptionChanged:
        if (told->state().focused)
            s_speech->said.append(told->text(QAccessible::Description));
        break;
    default:
        break;
    }
}

// Answers the colour chooser the next click opens once it has the focus in
// its field: shows the chosen colour, then ends with the key given.
void closeChooserWith(const QColor &chosen, int key, QObject *context)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   context, [chosen, key, connection] {
        auto *chooser = qobject_cast<ColorChooser *>(QApplication::activeWindow());
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!chooser || !field || !field->hasSelectedText())
            return;
        QObject::disconnect(*connection);
        chooser->setCurrentColor(chosen);
        QTest::keyClick(field, Qt::Key(key));
    });
}

// A colour scheme as a user's settings (qt5ct, a desktop's theme) give it.
QPalette scheme(QColor window, QColor text, QColor dark, QColor highlight)
{
    QPalette colors(window);
    colors.setColor(QPalette::WindowText, text);
    colors.setColor(QPalette::ButtonText, text);
    colors.setColor(QPalette::Text, text);
    colors.setColor(QPalette::Base, window);
    colors.setColor(QPalette::Button, window);
    colors.setColor(QPalette::Dark, dark);
    colors.setColor(QPalette::Highlight, highlight);
    return colors;
}

// The schemes the focus mark is checked under, by name; Fusion's own first.
QVector<QPair<const char *, QPalette>> schemes()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return {
        { "light", fusion->standardPalette() },
        { "dark",
          scheme(QColor(0x30, 0x2f, 0x2e), QColor(0xee, 0xee, 0xec), QColor(0x30, 0x2f, 0x2e), QColor(0x2a, 0x82, 0xda)) },
        { "high contrast black", scheme(QColor(0x22, 0x20, 0x20), Qt::white, Qt::white, QColor(0x1a, 0xeb, 0xff)) },
        { "high contrast white", scheme(Qt::white, Qt::black, Qt::black, QColor(0x37, 0x00, 0x6e)) },
    };
}

// How many pixels of two images of a size differ by a contrast of 3:1 or
// more: what a change of focus shows.
int pixelsChangedByContrast(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += FocusRing::contrast(QColor(before.pixel(x, y)), QColor(after.pixel(x, y))) >= 3.0;
    return changed;
}

} // namespace

class TestDialogAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumivane Qt")); }
    void init() { QFile::remove(iniPath()); }
    void accessibleNames();
    void buttonsReadAsShown_data();
    void buttonsReadAsShown();
    void mnemonicsKeepTheWords();
    void keyboardWalk_data();
    void keyboardWalk();
    void newColorToldBeforeFocus();
    void speechSequence_data();
    void speechSequence();
    void focusRing_data();
    void focusRing();
    void unfocusedEdge_data();
    void unfocusedEdge();
};

// What a screen reader says of the dialog and its controls, and that it
// follows the user's changes; the keyboard reaches them in reading order.
void TestDialogAccess::accessibleNames()
{
    Lumivane3F dialog;
    const auto text = [](QObject *object, QAccessible::Text kind) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(kind) : QStringLiteral("(none)");
    };
    // The title says whose settings these are; the credits over the
    // preview are the dialog's description until first said (speechSequence)
    // and the preview's, no labels of their own inside the preview, an
    // animation with a name.
    QCOMPARE(text(&dialog, QAccessible::Name), QStringLiteral("Lumivane Qt Screen Saver Settings"));
    QCOMPARE(dialog.windowTitle(), text(&dialog, QAccessible::Name));
    const QString description = text(&dialog, QAccessible::Description);
    for (QLabel *credit : dialog.preview()->findChildren<QLabel *>())
        QVERIFY2(description.contains(credit->text().simplified()), qPrintable(description));
    QCOMPARE(text(dialog.preview(), QAccessible::Description), description);
    QAccessibleInterface *preview = QAccessible::queryAccessibleInterface(dialog.preview());
    QCOMPARE(preview->role(), QAccessible::Animation);
    QVERIFY(preview->text(QAccessible::Name).contains(QStringLiteral("wave field")));
    QCOMPARE(preview->childCount(), 0);
    QCOMPARE(text(dialog.preview()->parentWidget(), QAccessible::Name), QStringLiteral("Preview"));

    const auto buttons = dialog.findChildren<QtButtonColor *>();
    QCOMPARE(buttons.size(), 3);
    // Each button says what it colours, the colour in words and its hex,
    // and the key that chooses it.
    const QString names[] = { QStringLiteral("Color 1, wave troughs"), QStringLiteral("Color 2, middle"),
                              QStringLiteral("Color 3, wave crests") };
    const QString defaults[] = { QStringLiteral("black, #000000"), QStringLiteral("blue, #0000ff"),
                                 QStringLiteral("white, #ffffff") };
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(buttons[i]);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(text(buttons[i], QAccessible::Name), names[i]);
        QCOMPARE(text(buttons[i], QAccessible::Description), defaults[i]);
        // The key that presses it is its shortcut, not the mnemonic of
        // the label before the first.
        QCOMPARE(accessible->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList(QStringLiteral("Alt+%1").arg(i + 1)));
        QCOMPARE(text(buttons[i], QAccessible::Accelerator), QStringLiteral("Alt+%1").arg(i + 1));
    }
    buttons[1]->setColor(QColor(0x12, 0x34, 0x56));
    QCOMPARE(text(buttons[1], QAccessible::Description), QStringLiteral("dark blue, #123456"));

    auto *slider = dialog.findChild<QSlider *>();
    QAccessibleInterface *sliderAccessible = QAccessible::queryAccessibleInterface(slider);
    QCOMPARE(sliderAccessible->text(QAccessible::Name), QStringLiteral("Frames per second"));
    QCOMPARE(sliderAccessible->valueInterface()->currentValue().toInt(), 25);
    slider->setValue(60);
    QCOMPARE(sliderAccessible->valueInterface()->currentValue().toInt(), 60);
    QCOMPARE(sliderAccessible->valueInterface()->minimumValue().toInt(), 10);
    QCOMPARE(sliderAccessible->valueInterface()->maximumValue().toInt(), 100);

    // Labels name the controls they stand beside.
    const auto labels = dialog.findChildren<QLabel *>();
    const auto buddyOf = [&labels](const QString &prefix) -> QWidget * {
        for (QLabel *label : labels) {
            if (shownText(label->text()).startsWith(prefix))
                return label->buddy();
        }
        return nullptr;
    };
    QCOMPARE(buddyOf(QStringLiteral("Choose colors")), buttons[0]);
    QCOMPARE(buddyOf(QStringLiteral("Frames per second")), slider);
    // The label is said before the first colour only, its buddy; each
    // button's tooltip says what it colours, and with what.
    const QString tips[] = { QStringLiteral("Color of the wave troughs: %1"), QStringLiteral("Color of the middle: %1"),
                             QStringLiteral("Color of the wave crests: %1") };
    const QString changedTo = QStringLiteral("dark blue, #123456");
    for (int i = 0; i < 3; ++i) {
        const auto relations = QAccessible::queryAccessibleInterface(buttons[i])->relations(QAccessible::Label);
        QCOMPARE(relations.size(), i == 0 ? 1 : 0);
        if (i == 0)
            QCOMPARE(shownText(relations.at(0).first->text(QAccessible::Name)), QStringLiteral("Choose colors:"));
        QCOMPARE(buttons[i]->toolTip(),
                 tips[i].arg(i == 1 ? changedTo : defaults[i]) + QStringLiteral(" (Alt+%1)").arg(i + 1));
    }

    auto *box = dialog.findChild<QDialogButtonBox *>();
    QWidget *const order[] = { buttons[0], buttons[1], buttons[2], slider, box->button(QDialogButtonBox::Ok),
                               box->button(QDialogButtonBox::Cancel) };
    // Where Tab goes: the next widget in the chain that takes focus by Tab.
    const auto tabFrom = [](QWidget *widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    for (int i = 0; i + 1 < 6; ++i)
        QCOMPARE(tabFrom(order[i]), order[i + 1]);

    // Read in the order they are seen: the rate's label before its slider,
    // named without the rate the slider says itself.
    QAccessibleInterface *controls = QAccessible::queryAccessibleInterface(slider->parentWidget());
    const int labelAt = controls->indexOfChild(QAccessible::queryAccessibleInterface(fpsLabel(dialog)));
    QVERIFY(labelAt >= 0);
    QVERIFY(labelAt < controls->indexOfChild(sliderAccessible));
    QCOMPARE(text(fpsLabel(dialog), QAccessible::Name), QStringLiteral("Frames per second:"));

    // The keyboard starts on the first colour.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), buttons[0]);
}

void TestDialogAccess::buttonsReadAsShown_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

// OK and Cancel are read in the order they are shown, whatever order the
// platform shows them in, and from the right under a right-to-left layout.
void TestDialogAccess::buttonsReadAsShown()
{
    QFETCH(bool, rightToLeft);
    Lumivane3F dialog;
    dialog.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(dialog.findChild<QDialogButtonBox *>());
    QVector<int> shownAt;
    for (int i = 0; i < box->childCount(); ++i)
        shownAt.append(box->child(i)->rect().x());
    QCOMPARE(shownAt.size(), 2);
    QVERIFY2(rightToLeft ? shownAt.at(0) > shownAt.at(1) : shownAt.at(0) < shownAt.at(1),
             qPrintable(QStringLiteral("%1, %2").arg(shownAt.at(0)).arg(shownAt.at(1))));
}

// Every text with a mnemonic shows the words it had, and no two controls
// share a letter.
void TestDialogAccess::mnemonicsKeepTheWords()
{
    Lumivane3F dialog;
    QStringList shown;
    QString letters;
    const auto note = [&](const QString &text) {
        const int at = text.indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        letters += text.at(at + 1).toLower();
        shown.append(shownText(text));
    };
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->buddy())
            note(label->text());
    }
    note(button(dialog, QDialogButtonBox::Ok)->text());
    note(button(dialog, QDialogButtonBox::Cancel)->text());
    QCOMPARE(shown, (QStringList { QStringLiteral("Choose colors:"), QStringLiteral("Frames per second (25):"),
                                   QStringLiteral("OK"), QStringLiteral("Cancel") }));
    for (const QChar letter : qAsConst(letters))
        QCOMPARE(letters.count(letter), 1);
}

void TestDialogAccess::keyboardWalk_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("reaches");
    QTest::newRow("Alt+C") << int(Qt::Key_C) << QStringLiteral("colors");
    QTest::newRow("Alt+2") << int(Qt::Key_2) << QStringLiteral("color 2");
    QTest::newRow("Alt+3") << int(Qt::Key_3) << QStringLiteral("color 3");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << QStringLiteral("slider");
    QTest::newRow("Alt+O") << int(Qt::Key_O) << QStringLiteral("ok");
    QTest::newRow("Alt+A") << int(Qt::Key_A) << QStringLiteral("cancel");
}

// From the last colour button, each Alt+letter reaches its control: the
// labels give their buddies the focus, and Tab goes on from the first
// colour to the others; the buttons are pressed.
void TestDialogAccess::keyboardWalk()
{
    QFETCH(int, key);
    QFETCH(QString, reaches);
    writeIni(kStored);
    Lumivane3F dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    buttons[2]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), buttons[2]);
    dialog.findChild<QSlider *>()->setValue(90);

    // The label's buddy, a button, is pressed too: Alt+C chooses the first
    // colour.
    QColor offered;
    if (reaches.startsWith(QLatin1String("color")))
        acceptColorDialog(QColor(0x20, 0x40, 0x60), &offered, &dialog);
    QTest::keyClick(&dialog, Qt::Key(key), Qt::AltModifier);
    if (reaches == QLatin1String("colors")) {
        QCOMPARE(QApplication::focusWidget(), buttons[0]);
        QTRY_COMPARE(offered, QColor(0x11, 0x22, 0x33));
        QCOMPARE(buttons[0]->color(), QColor(0x20, 0x40, 0x60));
        QApplication::setActiveWindow(&dialog); // as in newColorToldBeforeFocus
        QTRY_COMPARE(QApplication::focusWidget(), buttons[0]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[2]);
    } else if (reaches.startsWith(QLatin1String("color "))) {
        // The colour's number with Alt focuses its button and chooses it.
        const int index = reaches.right(1).toInt() - 1;
        QTRY_COMPARE(offered, index == 1 ? QColor(0x44, 0x55, 0x66) : QColor(0x77, 0x88, 0x99));
        QCOMPARE(buttons[index]->color(), QColor(0x20, 0x40, 0x60));
        QApplication::setActiveWindow(&dialog);
        QTRY_COMPARE(QApplication::focusWidget(), buttons[index]);
        QCOMPARE(buttons[0]->color(), QColor(0x11, 0x22, 0x33));
    } else if (reaches == QLatin1String("slider")) {
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QSlider *>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(shownText(fpsLabel(dialog)->text()), QStringLiteral("Frames per second (100):"));
    } else if (reaches == QLatin1String("ok")) {
        // A button's mnemonic presses it the way a click looks.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(readIni().contains("Fps=90\n"));
        return;
    } else {
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(readIni(), kStored);
        return;
    }
    QVERIFY(dialog.isVisible());
}

// A colour chosen with the keyboard: the focus comes back to its button as
// the colour chooser closes, and a screen reader is told of the button once,
// by that focus, with the new colour as its description.
void TestDialogAccess::newColorToldBeforeFocus()
{
#ifndef LUMIVANE_QT_GUI_PRIVATE
    QSKIP("switching accessibility on needs Qt's private API (qtbase5-private-dev)");
#else
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QSKIP("this platform has no accessibility");
    platform->setActive(true);
    QAccessible::installUpdateHandler(recordTold);
    Lumivane3F dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto buttons = dialog.findChildren<QtButtonColor *>();
    buttons[1]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), buttons[1]);

    s_told = Told();
    s_told.watched = buttons[1];
    const QColor chosen(0x12, 0xab, 0x34);
    QColor offered;
    acceptColorDialog(chosen, &offered, &dialog);
    QTest::keyClick(buttons[1], Qt::Key_Space);
    QTRY_COMPARE(offered, QColor(0, 0, 255));
    // The offscreen platform gives the activation back to no window; a
    // window manager gives it to the dialog, sooner or later.
    QApplication::setActiveWindow(&dialog);
    QTRY_COMPARE(QApplication::focusWidget(), buttons[1]);
    QCoreApplication::processEvents();
    const auto events = s_told.events;
    QAccessible::installUpdateHandler(nullptr);
    platform->setActive(false);
    s_told = Told();

    // Told once: the new colour is the button's description before the
    // focus comes back, and the focus comes back once.
    const QString told = QStringLiteral("dark green, ") + chosen.name();
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last(), qMakePair(QAccessible::Focus, told));
    const auto focusEvents = std::count_if(events.begin(), events.end(),
                                           [](const auto &event) { return event.first == QAccessible::Focus; });
    QCOMPARE(int(focusEvents), 1);
    QVERIFY(events.contains({ QAccessible::DescriptionChanged, told }));
#endif
}

void TestDialogAccess::speechSequence_data()
{
    QTest::addColumn<int>("firstKey");
    QTest::addColumn<int>("secondKey");
    QTest::addColumn<QStringList>("heard");
    const QString dialogTitle = QStringLiteral("Lumivane Qt Screen Saver Settings");
    const QString first = QStringLiteral("Color 1, wave troughs");
    const QString third = QStringLiteral("Color 3, wave crests");
    // Opening the dialog, then the chooser of the first colour.
    const QStringList opened { dialogTitle + QStringLiteral(". %credits"), first + QStringLiteral(", black, #000000"),
                               first + QStringLiteral(" - Select Color"), QStringLiteral("Hex color, black, #000000"),
                               QStringLiteral("brown, #a52a2a") };
    // Back in the dialog, on to the third colour and its chooser.
    const auto third_opened = [&](const QString &firstNow) {
        return QStringList { dialogTitle, first + QStringLiteral(", ") + firstNow,
                             third + QStringLiteral(", white, #ffffff"), third + QStringLiteral(" - Select Color"),
                             QStringLiteral("Hex color, white, #ffffff"), QStringLiteral("light pink, #ffc0cb"),
                             dialogTitle };
    };
    const int enter = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    QTest::newRow("Return, Return") << enter << enter
        << opened + third_opened(QStringLiteral("brown, #a52a2a")) + QStringList(third + QStringLiteral(", light pink, #ffc0cb"));
    QTest::newRow("Escape, Escape") << escape << escape
        << opened + third_opened(QStringLiteral("black, #000000")) + QStringList(third + QStringLiteral(", white, #ffffff"));
    QTest::newRow("Return, Escape") << enter << escape
        << opened + third_opened(QStringLiteral("brown, #a52a2a")) + QStringList(third + QStringLiteral(", white, #ffffff"));
}

// What a screen reader says through a session with two colour choices, by
// keyboard: the credits once, as the dialog first opens; the chooser by its
// title, then its field with the whole colour in words and #rrggbb; back in
// the dialog, its title and the colour button with its colour now.
void TestDialogAccess::speechSequence()
{
#ifndef LUMIVANE_QT_GUI_PRIVATE
    QSKIP("switching accessibility on needs Qt's private API (qtbase5-private-dev)");
#else
    QFETCH(int, firstKey);
    QFETCH(int, secondKey);
    QFETCH(QStringList, heard);
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QSKIP("this platform has no accessibility");
    platform->setActive(true);
    Speech speech;
    s_speech = &speech;
    QAccessible::installUpdateHandler(recordSpeech);
    qApp->installEventFilter(&speech);
    // Also when a check below fails.
    const auto stopListening = qScopeGuard([platform, &speech] {
        qApp->removeEventFilter(&speech);
        QAccessible::installUpdateHandler(nullptr);
        platform->setActive(false);
        s_speech = nullptr;
    });
    {
        Lumivane3F dialog;
        const QString credits = dialog.preview()->accessibleDescription();
        heard.replaceInStrings(QStringLiteral("%credits"), credits);
        const auto buttons = dialog.findChildren<QtButtonColor *>();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), buttons[0]);
        const auto choose = [&](QtButtonColor *button, const QColor &chosen, int key) {
            closeChooserWith(chosen, key, &dialog);
            QTest::keyClick(button, Qt::Key_Space);
            // The offscreen platform gives the activation back to no window.
            QApplication::setActiveWindow(&dialog);
            QTRY_COMPARE(QApplication::focusWidget(), button);
        };
        choose(buttons[0], QColor(0xa5, 0x2a, 0x2a), firstKey);
        buttons[2]->setFocus();
        choose(buttons[2], QColor(0xff, 0xc0, 0xcb), secondKey);
        QCoreApplication::processEvents();
        QCOMPARE(speech.said, heard);
        QCOMPARE(int(speech.said.filter(credits).size()), 1);
    }
#endif
}

void TestDialogAccess::focusRing_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QPalette>("scheme");
    QTest::addColumn<QColor>("face");
    const auto addFaces = [](const char *style, const char *schemeName, const QPalette &colors) {
        const QColor window = colors.color(QPalette::Window);
        const QColor highlight = colors.color(QPalette::Highlight);
        for (const QColor &face : { QColor(Qt::white), QColor(Qt::black), window, highlight, QColor(0x77, 0x77, 0x77) })
            QTest::addRow("%s, %s, face %s", style, schemeName, qPrintable(face.name()))
                << QString::fromLatin1(style) << colors << face;
    };
    const auto table = schemes();
    for (const auto &entry : table)
        addFaces("Fusion", entry.first, entry.second);
    for (const char *style : { "Windows", "windowsvista" }) {
        if (QStyleFactory::keys().contains(QLatin1String(style), Qt::CaseInsensitive))
            addFaces(style, table.first().first, table.first().second);
    }
}

// Focus on a colour button of any colour, under any scheme, changes many
// pixels around and on its edge by at least 3:1 while its face keeps its
// colour; the slider's focus shows as plainly, and the merely default OK
// shows no such change.
void TestDialogAccess::focusRing()
{
    QFETCH(QString, style);
    QFETCH(QPalette, scheme);
    QFETCH(QColor, face);
    const QString previousStyle = QApplication::style()->objectName();
    const QPalette previousPalette = QApplication::palette();
    QApplication::setStyle(style);
    QApplication::setPalette(scheme);
    {
        Lumivane3F dialog;
        const auto buttons = dialog.findChildren<QtButtonColor *>();
        buttons[2]->setColor(face);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The widget with the frame's room around it.
        const int around = FocusRing::bandWidth() + 1;
        const auto look = [&dialog, around](QWidget *widget) {
            const QRect area(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
            return dialog.grab(area.adjusted(-around, -around, around, around)).toImage();
        };
        QSlider *slider = dialog.findChild<QSlider *>();
        QPushButton *ok = button(dialog, QDialogButtonBox::Ok);

        buttons[1]->setFocus();
        QTRY_VERIFY(buttons[1]->hasFocus());
        const QImage colorBefore = look(buttons[2]);
        const QImage sliderBefore = look(slider);
        QTest::keyClick(buttons[1], Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[2]);
        const QImage colorAfter = look(buttons[2]);
        const int changed = pixelsChangedByContrast(colorBefore, colorAfter);
        QVERIFY2(changed >= 60, qPrintable(QString::number(changed)));
        QCOMPARE(QColor(colorAfter.pixel(colorAfter.width() / 2, colorAfter.height() / 2)), face);
        // The band outside stands out against the window, the band inside
        // against the face.
        const int y = colorAfter.height() / 2;
        const QColor window = dialog.palette().color(QPalette::Window);
        QVERIFY(FocusRing::contrast(QColor(colorAfter.pixel(around - FocusRing::bandWidth(), y)), window) >= 3.0);
        QVERIFY(FocusRing::contrast(QColor(colorAfter.pixel(around + 1, y)), face) >= 3.0);

        // The slider's focus against its look without; OK, merely the
        // default button meanwhile, shows its focus only once it has it.
        slider->setFocus();
        QTRY_VERIFY(slider->hasFocus());
        QVERIFY(ok->isDefault());
        const int sliderChanged = pixelsChangedByContrast(sliderBefore, look(slider));
        QVERIFY2(sliderChanged >= 60, qPrintable(QString::number(sliderChanged)));
        const QImage okDefault = look(ok);
        ok->setFocus();
        QTRY_VERIFY(ok->hasFocus());
        const int okFocused = pixelsChangedByContrast(okDefault, look(ok));
        QVERIFY2(okFocused >= 60, qPrintable(QString::number(okFocused)));
    }
    QApplication::setPalette(previousPalette);
    QApplication::setStyle(previousStyle);
}

void TestDialogAccess::unfocusedEdge_data()
{
    QTest::addColumn<QPalette>("scheme");
    for (const auto &entry : schemes())
        QTest::newRow(entry.first) << entry.second;
}

// A colour button without the focus, its face the window's colour, still
// shows its edge at 3:1 against the window, under every scheme, also one
// chosen while the dialog is open; the focus ring is not drawn around it.
void TestDialogAccess::unfocusedEdge()
{
    QFETCH(QPalette, scheme);
    const QPalette previousPalette = QApplication::palette();
    // Also when a check below fails.
    const auto restore = qScopeGuard([previousPalette] { QApplication::setPalette(previousPalette); });
    {
        // The scheme changed while the dialog is open, as a desktop's
        // settings may.
        Lumivane3F dialog;
        const auto buttons = dialog.findChildren<QtButtonColor *>();
        buttons[2]->setColor(scheme.color(QPalette::Window));
        QApplication::setPalette(scheme);
        const QColor window = buttons[2]->parentWidget()->palette().color(QPalette::Window);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), buttons[0]);
        const QRect area(buttons[2]->mapTo(&dialog, QPoint(0, 0)), buttons[2]->size());
        const QImage look = dialog.grab(area.adjusted(-1, -1, 1, 1)).toImage();
        const int x = look.width() / 2;
        const int y = look.height() / 2;
        QCOMPARE(QColor(look.pixel(x, y)), window);
        // Each side of the edge, against the window's colour and against
        // what the style painted around the button (a group box's panel).
        const QColor around(look.pixel(0, y));
        for (const QPoint at : { QPoint(1, y), QPoint(look.width() - 2, y), QPoint(x, 1), QPoint(x, look.height() - 2) }) {
            const QColor edge(look.pixel(at));
            const qreal contrast = qMin(FocusRing::contrast(edge, window), FocusRing::contrast(edge, around));
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("%1 at %2,%3").arg(contrast).arg(at.x()).arg(at.y())));
        }
    }
}

LUMIVANE_DIALOG_TEST_MAIN(TestDialogAccess)
#include "tst_dialogaccess.moc"

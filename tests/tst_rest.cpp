// SPDX-License-Identifier: MIT
// The rest of an effect widget while nothing of it can be seen: no frame,
// no statistics, no timer, and the next frame at once on waking; and when
// the X11 layer takes the display for switched off.
#include "effect/qtlumivane.h"
#include "platform/displaypower_x11.h"
#include "support/testmain.h"
#include "support/widgetdriver.h"

#include <QTimer>
#include <QtTest>

#include <xcb/dpms.h>

#include <memory>

class TestRest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void restsWhileHidden_data();
    void restsWhileHidden();
    void commandsWhileRestingKeepTheTimerStill();
    void displayShows_data();
    void displayShows();
};

void TestRest::init()
{
    QtLumivane::setFrameCounter(0);
}

void TestRest::restsWhileHidden_data()
{
    QTest::addColumn<bool>("inParent");

    QTest::newRow("window") << false;
    QTest::newRow("child of a window, as in the dialog") << true;
}

void TestRest::restsWhileHidden()
{
    QFETCH(bool, inParent);

    std::unique_ptr<QWidget> parent(inParent ? new QWidget : nullptr);
    auto *widget = new QtLumivane(parent.get());
    std::unique_ptr<QtLumivane> owned(inParent ? nullptr : widget);
    QWidget *shown = inParent ? parent.get() : widget;
    widget->resize(64, 48);
    shown->show();
    QVERIFY(!widget->resting());
    QTRY_VERIFY(widget->frames() >= 2);

    shown->hide();
    QVERIFY(widget->resting());
    QVERIFY(!frameTimer(*widget)->isActive());
    const int counter = QtLumivane::frameCounter();
    const int frames = widget->frames();
    const double renderTime = widget->renderTime();
    const QImage image = widget->image()->copy();
    QTest::qWait(4 * widget->interval());
    QCOMPARE(QtLumivane::frameCounter(), counter);
    QCOMPARE(widget->frames(), frames);
    QCOMPARE(widget->renderTime(), renderTime);
    QCOMPARE(*widget->image(), image);

    // Waking renders the next frame at once, before any tick, and counts on.
    shown->show();
    QVERIFY(!widget->resting());
    QCOMPARE(QtLumivane::frameCounter(), counter + 1);
    QCOMPARE(widget->frames(), frames + 1);
    QVERIFY(*widget->image() != image);
    QVERIFY(frameTimer(*widget)->isActive());
    QTRY_VERIFY(widget->frames() >= frames + 3);
}

// Commands that touch the timer change its interval, not whether it runs.
void TestRest::commandsWhileRestingKeepTheTimerStill()
{
    QtLumivane widget;
    widget.resize(64, 48);
    widget.show();
    widget.setResting(true);
    QTimer *timer = frameTimer(widget);
    QVERIFY(!timer->isActive());

    widget.setFps(50);
    QVERIFY(widget.keyCommand(Qt::Key_T));
    QVERIFY(widget.keyCommand(Qt::Key_Space));
    QVERIFY(widget.keyCommand(Qt::Key_1));
    QVERIFY(!timer->isActive());
    const int counter = QtLumivane::frameCounter();
    QTest::qWait(100);
    QCOMPARE(QtLumivane::frameCounter(), counter);

    widget.setResting(false);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 0); // T chose full speed while resting
    QVERIFY(widget.keyCommand(Qt::Key_T));
    QCOMPARE(timer->interval(), 20);
}

void TestRest::displayShows_data()
{
    QTest::addColumn<bool>("hasDpms");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("shows");

    QTest::newRow("no DPMS on the server") << false << false << 0 << true;
    QTest::newRow("on") << true << true << int(XCB_DPMS_DPMS_MODE_ON) << true;
    QTest::newRow("standby") << true << true << int(XCB_DPMS_DPMS_MODE_STANDBY) << false;
    QTest::newRow("suspend") << true << true << int(XCB_DPMS_DPMS_MODE_SUSPEND) << false;
    QTest::newRow("off") << true << true << int(XCB_DPMS_DPMS_MODE_OFF) << false;
    // Disabled, DPMS powers nothing down, whatever level it reports.
    QTest::newRow("disabled, level off") << true << false << int(XCB_DPMS_DPMS_MODE_OFF) << true;
}

void TestRest::displayShows()
{
    QFETCH(bool, hasDpms);
    QFETCH(bool, enabled);
    QFETCH(int, level);
    QFETCH(bool, shows);
    QCOMPARE(Platform::X11::displayShows(hasDpms, enabled, std::uint16_t(level)), shows);
}

LUMIVANE_TEST_MAIN(TestRest)
#include "tst_rest.moc"

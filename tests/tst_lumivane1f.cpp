// SPDX-License-Identifier: MIT
// The saver window's application-wide event filter.
#include "app/lumivane1f.h"
#include "app/saversession.h"
#include "platform/saverwindow.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

#include <climits>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Installed after the saver windows, so it sees every event first and
// records the Close events the saver filters then consume.
class CloseRecorder : public QObject
{
public:
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// A move of the pointer to the screen position global, as the window at
// local sees it.
void sendMove(QObject *target, const QPointF &global, const QPointF &local = QPointF(5, 5))
{
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

// The i-th of a run of one-pixel moves, never where the pointer rests.
QPointF step(int i)
{
    return QCursor::pos() + QPointF(1 + i, 0);
}

bool sendKey(QObject *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    return QCoreApplication::sendEvent(target, &press);
}

} // namespace

class TestLumivane1F : public QObject
{
    Q_OBJECT

private slots:
    void init() { Lumivane1F::setMouseMoves(0); }
    void constructionTellsTheSystem();
    void eleventhMouseMoveCloses();
    void movesCountByScreenPosition_data();
    void movesCountByScreenPosition();
    void twoScreensCountEachMoveOnce();
    void counterSaturates();
    void keys_data();
    void keys();
    void clickAndCloseEvents();
    void noScreen();
    void sessionWindowsTakeOptions();
};

void TestLumivane1F::constructionTellsTheSystem()
{
    {
        Lumivane1F window;
        QVERIFY(Platform::screenSaverRunning());
        QCOMPARE(window.cursor().shape(), Qt::BlankCursor);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        // The saver passes the command keys on, so its overlay names them;
        // a plain effect widget (preview, dialog) gets no keys and names none.
        QVERIFY(window.keysLegend());
        QVERIFY(!QtLumivane().keysLegend());
        {
            // A screen's window going leaves the saver on the others running.
            Lumivane1F other;
        }
        QVERIFY(Platform::screenSaverRunning());
    }
    QVERIFY(!Platform::screenSaverRunning());
}

void TestLumivane1F::eleventhMouseMoveCloses()
{
    Lumivane1F window;
    CloseRecorder recorder;
    qApp->installEventFilter(&recorder);
    QObject target;
    for (int i = 0; i < 10; ++i)
        sendMove(&target, step(i));
    QCOMPARE(recorder.closes, 0);
    QCOMPARE(Lumivane1F::mouseMoves(), 10);
    sendMove(&target, step(10));
    QCOMPARE(recorder.closes, 1);
    sendMove(&target, step(11)); // once past the limit, every move closes
    QCOMPARE(recorder.closes, 2);
}

// Only a change of the pointer's screen position is a move: the several
// events of one move, and a window moved under a still pointer (its
// window-relative position changing), count once or not at all.
void TestLumivane1F::movesCountByScreenPosition_data()
{
    QTest::addColumn<QVector<QPointF>>("screenPositions");
    QTest::addColumn<QVector<QPointF>>("localPositions");
    QTest::addColumn<int>("counted");

    const QPointF rest = QCursor::pos();
    const QPointF a = rest + QPointF(3, 0);
    const QPointF b = rest + QPointF(3, 1);
    QTest::newRow("pointer where it rested") << QVector<QPointF> { rest, rest } << QVector<QPointF> { {}, {} } << 0;
    QTest::newRow("one move, native window and widget")
        << QVector<QPointF> { a, a } << QVector<QPointF> { { 3, 0 }, { 3, 0 } } << 1;
    QTest::newRow("window moved under a still pointer")
        << QVector<QPointF> { a, a, a, a } << QVector<QPointF> { { 3, 0 }, { 100, 7 }, { -20, 5 }, { 640, 0 } } << 1;
    QTest::newRow("back and forth") << QVector<QPointF> { a, b, a } << QVector<QPointF> { {}, {}, {} } << 3;
    QTest::newRow("sub-pixel move") << QVector<QPointF> { rest + QPointF(0.5, 0) } << QVector<QPointF> { {} } << 1;
}

void TestLumivane1F::movesCountByScreenPosition()
{
    QFETCH(QVector<QPointF>, screenPositions);
    QFETCH(QVector<QPointF>, localPositions);
    QFETCH(int, counted);

    Lumivane1F window;
    QObject target;
    // The pointer rests where it is when the test starts.
    sendMove(&target, QCursor::pos());
    Lumivane1F::setMouseMoves(0);
    for (int i = 0; i < screenPositions.size(); ++i)
        sendMove(&target, screenPositions.at(i), localPositions.at(i));
    QCOMPARE(Lumivane1F::mouseMoves(), counted);
    // Returns the pointer to its rest for the next row.
    sendMove(&target, QCursor::pos());
}

// Each screen's window filters every event, and each move comes twice
// (native window, widget): ten moves still leave the saver running.
void TestLumivane1F::twoScreensCountEachMoveOnce()
{
    auto first = std::make_unique<Lumivane1F>();
    auto second = std::make_unique<Lumivane1F>();
    CloseRecorder recorder;
    qApp->installEventFilter(&recorder);
    QObject nativeWindow;
    QObject widget;
    for (int i = 0; i < 10; ++i) {
        sendMove(&nativeWindow, step(i));
        sendMove(&widget, step(i));
    }
    QCOMPARE(Lumivane1F::mouseMoves(), 10);
    QCOMPARE(recorder.closes, 0);
    sendMove(&nativeWindow, step(10)); // the last window's filter closes its own window
    sendMove(&widget, step(10));
    QCOMPARE(recorder.closes, 1);
    QCOMPARE(Lumivane1F::mouseMoves(), 11);
    // Destroyed last screen first, as the saver does.
    second.reset();
    first.reset();
}

void TestLumivane1F::counterSaturates()
{
    Lumivane1F window;
    Lumivane1F::setMouseMoves(INT_MAX - 1);
    QObject target;
    sendMove(&target, step(0));
    sendMove(&target, step(1));
    QCOMPARE(Lumivane1F::mouseMoves(), INT_MAX);
}

void TestLumivane1F::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("space, the overlay command, keeps running") << int(Qt::Key_Space) << false;
    QTest::newRow("0, a thread mode command, keeps running") << int(Qt::Key_0) << false;
    QTest::newRow("1, a thread mode command, keeps running") << int(Qt::Key_1) << false;
    QTest::newRow("2, a thread mode command, keeps running") << int(Qt::Key_2) << false;
    QTest::newRow("T, the speed command, keeps running") << int(Qt::Key_T) << false;
    QTest::newRow("escape ends") << int(Qt::Key_Escape) << true;
    QTest::newRow("a letter with no command ends") << int(Qt::Key_A) << true;
    QTest::newRow("shift alone ends") << int(Qt::Key_Shift) << true;
}

void TestLumivane1F::keys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    Lumivane1F window;
    CloseRecorder recorder;
    qApp->installEventFilter(&recorder);
    QObject target;
    QVERIFY(sendKey(&target, key)); // every key press is consumed
    QCOMPARE(recorder.closes, closes ? 1 : 0);
}

void TestLumivane1F::clickAndCloseEvents()
{
    Lumivane1F window;
    CloseRecorder recorder;
    qApp->installEventFilter(&recorder);
    QObject target;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!QCoreApplication::sendEvent(&target, &release));
    QCOMPARE(recorder.closes, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(QCoreApplication::sendEvent(&target, &press));
    QCOMPARE(recorder.closes, 1);
    // A Close event for any object is consumed: the saver quits instead.
    QCloseEvent close;
    QVERIFY(QCoreApplication::sendEvent(&target, &close));
}

// Without a screen saver mode shows nothing and waits for nothing: one
// line on stderr and a failure status, before any event loop.
void TestLumivane1F::noScreen()
{
    QTemporaryFile captured;
    QVERIFY(captured.open());
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    QVERIFY(dup2(captured.handle(), STDERR_FILENO) >= 0);
    const int status = SaverSession::run({});
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    QCOMPARE(status, SaverSession::NoScreenStatus);
    QVERIFY(status != 0);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(!Platform::screenSaverRunning());
    captured.seek(0);
    const QByteArray message = captured.readAll();
    QCOMPARE(message.count('\n'), 1);
    QVERIFY2(message.startsWith("Lumivane: "), message.constData());
}

// The run's options reach the window the session makes for a screen; a
// screen added later gets its window the same way.
void TestLumivane1F::sessionWindowsTakeOptions()
{
    Settings::Overrides overrides;
    overrides.colors[1] = QColor(0x12, 0x34, 0x56);
    overrides.fps = 77;
    overrides.text = true;
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    {
        SaverSession session({ screen }, overrides);
        const Lumivane1F *window = session.windowOn(screen);
        QVERIFY(window);
        QCOMPARE(window->color2(), overrides.colors[1]);
        QCOMPARE(window->fps(), overrides.fps);
        QVERIFY(window->text());
    }
    QVERIFY(!Platform::screenSaverRunning());
}

LUMIVANE_TEST_MAIN(TestLumivane1F)
#include "tst_lumivane1f.moc"

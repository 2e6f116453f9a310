// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <xcb/xcb.h>

// A private X server for one test program: an Xvfb, or an Xephyr with
// several screens inside an Xvfb. Each server picks a free display number
// itself, so test programs may run side by side. The test talks to the
// server over its own xcb connection; the servers end with that connection
// even if the test program dies.
class XServer
{
public:
    // How long a wait for the server or for a window, a frame or an answer
    // on it may take. It only bounds a failure, so it is generous: ten times
    // the slowest such wait seen under the sanitizers on a machine with
    // several busy processes beside the tests.
    static constexpr int Timeout = 120000;

    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // An Xvfb with one screen of the given size; extra arguments such as
    // "-extension MIT-SHM" leave out what a server may lack.
    bool start(const QSize &size, const QStringList &extra = {});
    // An Xvfb with one X screen per size, all of that depth; grab() only
    // reads screens of depth 24.
    bool startScreens(const QVector<QSize> &sizes, int depth = 24);
    // Makes the root of X screen number the one the window tree, grabs
    // and new windows refer to; false when the server has no such screen.
    bool useScreen(int number);
    // An Xvfb of the outer size with an Xephyr in it whose screens stand
    // side by side, seen through Xinerama.
    bool startNested(const QSize &outer, const QVector<QSize> &screens);
    // An Xvfb of the outer size with an Xephyr of one screen in it that
    // follows the size of its window, as a monitor's resolution changes.
    bool startResizable(const QSize &outer, const QSize &screen);
    // Resizes the Xephyr's window, and so its screen.
    bool resizeNested(const QSize &size);
    QString errorText() const { return _sError; }

    QString display() const { return _sDisplay; }
    xcb_connection_t *connection() const { return _pConnection; }
    xcb_window_t root() const { return _iRoot; }
    QSize rootSize() const;
    // What a program run on this server needs: its display, a runtime
    // directory, the xcb platform and no desktop settings of the caller.
    QProcessEnvironment environment() const;

    // Window tree, in root coordinates.
    QVector<xcb_window_t> children(xcb_window_t window) const;
    QVector<xcb_window_t> viewableTopLevels() const;
    bool isViewable(xcb_window_t window) const;
    QRect geometry(xcb_window_t window) const;
    bool hasNetWmState(xcb_window_t window, const char *state) const;
    bool hasNoDecorations(xcb_window_t window) const;

    // Screen contents as 0xffRRGGBB pixels.
    QImage grab(const QRect &area) const;

    // The window that has the keyboard's focus, and giving it to a window.
    xcb_window_t inputFocus() const;
    void setInputFocus(xcb_window_t window) const;
    // A plain window of the test's own, as another program's would be;
    // mapped, not yet focused.
    xcb_window_t createWindow(const QRect &geometry) const;

    // Real input through the XTEST extension.
    bool xdotool(const QStringList &arguments) const;

    // Waits for a viewable top-level window of exactly that geometry.
    xcb_window_t waitForWindow(const QRect &geometry, int timeout = Timeout) const;
    // Waits until the area shows something other than it does now.
    bool waitForChange(const QRect &area, int timeout = Timeout) const;

    // Notes every window mapped from now on, anywhere in the tree's top level.
    void watchMaps();
    QVector<xcb_window_t> mappedSinceWatch();

    xcb_atom_t atom(const char *name) const;
    // Makes sure the server has handled every request sent so far.
    void roundTrip() const;

private:
    bool launch(QProcess &server, const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment);
    bool connectTo(const QString &display, bool rgbScreen = true);
    bool startXephyr(const QSize &outer, const QStringList &arguments);
    void stop(QProcess &server);

    QTemporaryDir _runtimeDir;
    QProcess _xvfb;
    QProcess _xephyr;
    QString _sDisplay;
    QString _sError;
    xcb_connection_t *_pConnection = nullptr;
    // To the Xvfb that holds an Xephyr.
    xcb_connection_t *_pOuterConnection = nullptr;
    xcb_window_t _iRoot = 0;
    QVector<xcb_window_t> _vMapped;
};

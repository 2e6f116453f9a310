// SPDX-License-Identifier: MIT
#include "lumivane2f.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

const int kHostCheckInterval = 250; // ms
// 256 MiB of image at most, whatever the screens report.
const QSize kSizeBound(8192, 8192);

} // namespace

QSize Lumivane2F::largestSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize().boundedTo(kSizeBound) : kSizeBound;
}

Lumivane2F::Lumivane2F(const Platform::WindowHandle &host, const Settings::Overrides &overrides, QWidget *parent)
    : QtLumivane(overrides, parent)
    , _hHost(host)
    , _pHostCheck(new QTimer(this))
{
    // Before winId(), which creates the native window.
    Platform::adoptDpiAwareness(host);
    _bEmbedded = Platform::embedWindow(Platform::WindowHandle(winId()), host);
    int w = 0;
    int h = 0;
    // However large the host, the image stays within what the screens show;
    // the rest of the host is left unpainted.
    setMaximumSize(largestSize());
    if (Platform::clientSize(host, &w, &h)) {
        move(0, 0);
        resize(QSize(w, h).boundedTo(maximumSize()));
    }
    connect(_pHostCheck, SIGNAL(timeout()), this, SLOT(slotHostCheck()));
    _pHostCheck->start(kHostCheckInterval);
}

Lumivane2F::~Lumivane2F() = default;

bool Lumivane2F::nativeEvent(const QByteArray &eventType, void *message, long *)
{
    const auto kind = Platform::classifyNativeEvent(eventType.constData(), message,
                                                    Platform::WindowHandle(internalWinId()));
    if (kind == Platform::NativeEvent::Other)
        return false;
    close();
    return true;
}

void Lumivane2F::resizeEvent(QResizeEvent *event)
{
    // Another program may resize the preview's window itself, and the
    // toolkit passes that size on past the maximum: the window is put back
    // within it before any image of that size is made.
    const QSize bounded = size().boundedTo(maximumSize());
    if (bounded != size()) {
        resize(bounded);
        return;
    }
    QtLumivane::resizeEvent(event);
}

void Lumivane2F::slotHostCheck()
{
    if (!Platform::windowExists(_hHost))
        close();
}

// SPDX-License-Identifier: MIT
#include "lumivane2f.h"

#include <QTimer>

namespace {

const int kHostCheckInterval = 250; // ms

} // namespace

Lumivane2F::Lumivane2F(const Platform::WindowHandle &host, QWidget *parent)
    : QtLumivane(parent)
    , _hHost(host)
    , _pHostCheck(new QTimer(this))
{
    // Before winId(), which creates the native window.
    Platform::adoptDpiAwareness(host);
    _bEmbedded = Platform::embedWindow(Platform::WindowHandle(winId()), host);
    int w = 0;
    int h = 0;
    if (Platform::clientSize(host, &w, &h)) {
        move(0, 0);
        resize(w, h);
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

void Lumivane2F::slotHostCheck()
{
    if (!Platform::windowExists(_hHost))
        close();
}

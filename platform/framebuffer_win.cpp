// SPDX-License-Identifier: MIT
// Windows side of the frame buffer: the image is ordinary memory, and GDI
// reads its bits straight from there into the window's device context
// (SetDIBitsToDevice), with no backing store holding a second copy.
#include "framebuffer.h"

#include <QGuiApplication>

#include <windows.h>

struct FrameBuffer::Private
{
    bool bDirect = false;
};

FrameBuffer::FrameBuffer()
    : d(std::make_unique<Private>())
{
    d->bDirect = QGuiApplication::platformName() == QLatin1String("windows");
}

FrameBuffer::~FrameBuffer() = default;

bool FrameBuffer::direct() const
{
    return d->bDirect;
}

void FrameBuffer::resize(const QSize &size)
{
    _image = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
}

bool FrameBuffer::put(Platform::WindowHandle window, const QRect &area)
{
    if (!d->bDirect || _image.isNull())
        return d->bDirect;
    // The whole frame, whatever part asked for it: banded top-down bitmaps
    // are read differently by different GDIs, the whole one by all alike.
    Q_UNUSED(area);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = _image.width();
    info.bmiHeader.biHeight = -_image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HWND hwnd = reinterpret_cast<HWND>(window);
    HDC dc = GetDC(hwnd);
    const int lines = dc ? SetDIBitsToDevice(dc, 0, 0, DWORD(_image.width()), DWORD(_image.height()), 0, 0, 0,
                                             UINT(_image.height()), _image.constBits(), &info, DIB_RGB_COLORS)
                         : 0;
    if (dc)
        ReleaseDC(hwnd, dc);
    if (lines == 0) {
        d->bDirect = false;
        return false;
    }
    return true;
}

void FrameBuffer::waitUntilRead()
{
    GdiFlush();
}

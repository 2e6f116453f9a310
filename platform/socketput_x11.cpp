// SPDX-License-Identifier: MIT
#include "socketput_x11.h"

#include <algorithm>
#include <cstdint>

namespace Platform {

namespace {

// The fixed part of a PutImage request, in bytes.
const std::uint32_t kPutImageHeader = 24;
// The most one PutImage carries, header included, as Xlib sends them.
const std::uint32_t kLargestPut = 256 * 1024;

} // namespace

bool SocketPut::serverStoresRgb32(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup);
    for (; format.rem; xcb_format_next(&format)) {
        if (format.data->depth == kRgb32Depth)
            return format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    }
    return false;
}

SocketPut::SocketPut(xcb_connection_t *c)
    : _c(c)
{
}

SocketPut::~SocketPut()
{
    release();
}

void SocketPut::put(const QImage &image, xcb_window_t window, xcb_gcontext_t gc)
{
    // Whole rows, as many as one request carries.
    const int bytesPerLine = image.bytesPerLine();
    const std::uint32_t maximum =
        std::uint32_t(std::min<std::uint64_t>(kLargestPut, std::uint64_t(xcb_get_maximum_request_length(_c)) * 4u));
    const int rowsPerRequest = std::max(1, int((maximum - kPutImageHeader) / std::uint32_t(bytesPerLine)));
    // The server may serve other clients between two requests: an image of
    // several is assembled off screen and shown by one copy, never torn.
    xcb_drawable_t target = window;
    if (rowsPerRequest < image.height()) {
        if (_pixmapSize != image.size())
            release();
        if (_iPixmap == 0) {
            _iPixmap = xcb_generate_id(_c);
            xcb_create_pixmap(_c, kRgb32Depth, _iPixmap, window, std::uint16_t(image.width()),
                              std::uint16_t(image.height()));
            _pixmapSize = image.size();
        }
        target = _iPixmap;
    }
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(_c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, std::uint16_t(image.width()), std::uint16_t(rows), 0,
                      std::int16_t(y), 0, kRgb32Depth, std::uint32_t(rows * bytesPerLine), image.constScanLine(y));
    }
    if (target != window) {
        xcb_copy_area(_c, target, window, gc, 0, 0, 0, 0, std::uint16_t(image.width()),
                      std::uint16_t(image.height()));
    }
}

void SocketPut::release()
{
    if (_iPixmap != 0)
        xcb_free_pixmap(_c, _iPixmap);
    _iPixmap = 0;
    _pixmapSize = QSize();
}

} // namespace Platform

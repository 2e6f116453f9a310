// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

#include <xcb/xcb.h>

namespace Platform {

// RGB32 pixels as the X server takes them in a Z-pixmap of depth 24.
const std::uint8_t kRgb32Depth = 24;

// Puts RGB32 images onto windows through the X server's socket, in
// requests of the size the server reads through its ordinary buffer. A
// request of several megabytes would make the server grow a buffer of that
// size and fault its pages in for every frame, which costs it more than
// drawing.
class SocketPut
{
public:
    explicit SocketPut(xcb_connection_t *c);
    ~SocketPut();
    SocketPut(const SocketPut &) = delete;
    SocketPut &operator=(const SocketPut &) = delete;

    // Whether the server stores RGB32 pixels as they are, 32 bits a pixel
    // in its own byte order.
    static bool serverStoresRgb32(xcb_connection_t *c);

    // The whole image onto window, through gc (made for window's depth).
    void put(const QImage &image, xcb_window_t window, xcb_gcontext_t gc);
    // Frees the pixmap a large image was assembled in.
    void release();

private:
    xcb_connection_t *_c;
    // Where an image of several requests is assembled.
    xcb_pixmap_t _iPixmap = 0;
    QSize _pixmapSize;
};

} // namespace Platform

// SPDX-License-Identifier: MIT
#pragma once

// The image an effect widget renders its frames into, and the way the
// finished frame reaches a top-level window: where the window system can
// read the image straight from our memory (X11: MIT-SHM, else the image
// written to the server's socket; Windows: the bits handed to GDI), the
// widget paints on screen and no copy of the frame is made in this process.
// Elsewhere (the offscreen platform, a child widget, a refusal of the window
// system) the widget paints the image through Qt as any widget does.
// framebuffer_x11.cpp and framebuffer_win.cpp implement it.

#include "nativewindow.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

class QWidget;

class FrameBuffer
{
public:
    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer &) = delete;
    FrameBuffer &operator=(const FrameBuffer &) = delete;

    // Whether the window system can be handed frames directly at all.
    bool direct() const;

    // The frame; its address stays the same for the buffer's life, its
    // memory changes with resize().
    QImage *image() { return &_image; }
    // Makes the image size.width() x size.height() in RGB32 (contents
    // undefined); a null image when there is no memory for it.
    void resize(const QSize &size);

    // Puts the area of the image onto the window. False when the window
    // system refused (a window it cannot take these pixels for): from then
    // on direct() is false and the caller paints through Qt.
    bool put(Platform::WindowHandle window, const QRect &area);
    // Returns once the window system has read what it was last put, so
    // that the image may be written again.
    void waitUntilRead();

    // How a widget shows the image, the effect widget and the tool that
    // measures what showing a frame costs alike. Whether Qt paints nothing
    // because the buffer puts the pixels itself (a window's own paint
    // engine is then none):
    bool paintsItself(const QWidget *widget) const;
    // Shows area of the image from the widget's paintEvent.
    void paint(QWidget *widget, const QRect &area);

    struct Private;

private:
    QImage _image;
    std::unique_ptr<Private> d;
};

// SPDX-License-Identifier: MIT
// How a widget shows the frame buffer's image, the same on every system.
#include "framebuffer.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>

#include <cstdio>

bool FrameBuffer::paintsItself(const QWidget *widget) const
{
    return direct() && widget->isWindow();
}

void FrameBuffer::paint(QWidget *widget, const QRect &area)
{
    if (widget->testAttribute(Qt::WA_PaintOnScreen)) {
        // The image has a pixel per device pixel only at a ratio of 1.
        if (widget->devicePixelRatioF() == 1.0 && put(Platform::WindowHandle(widget->winId()), area))
            return;
        // Refused: this frame and all after it go through Qt's painting.
        widget->setAttribute(Qt::WA_PaintOnScreen, false);
        widget->update();
        return;
    }
    // A visual the toolkit has no image format for (8-bit PseudoColor)
    // leaves the backing store without pixels: nothing can be shown, and
    // every paint, ours and the toolkit's own, would complain per frame.
    QBackingStore *store = widget->backingStore();
    if (store && store->paintDevice() && !store->paintDevice()->paintEngine()) {
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "Lumivane: the toolkit has no pixels for this window (its visual, or no memory); "
                                 "it stays empty\n");
        said = true;
        widget->setUpdatesEnabled(false);
        return;
    }
    QPainter painter(widget);
    painter.drawImage(QPoint(0, 0), _image);
}

// SPDX-License-Identifier: MIT
// X11 (xcb) side of the frame buffer. The image lives in a MIT-SHM segment
// the X server reads when it is put to the window; where the server or the
// process cannot share memory (a remote display, a tight address-space
// limit) the image is ordinary memory, written to the server's socket
// straight from where it lies. Either way the widget paints on screen and
// no backing store holds a second copy of the frame.
#include "framebuffer.h"

#include "socketput_x11.h"

#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QX11Info>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// RGB32 pixels are what the server takes as a Z-pixmap of depth 24 when it
// stores 32 bits per pixel, least significant byte first, in a TrueColor
// visual with these masks.
const std::uint8_t kDepth = Platform::kRgb32Depth;
const std::uint32_t kRedMask = 0xFF0000u;
const std::uint32_t kGreenMask = 0x00FF00u;
const std::uint32_t kBlueMask = 0x0000FFu;
const char kNoSharedMemory[] = "no memory shared with the X server; frames go to it through its socket";

const xcb_visualtype_t *findVisual(xcb_connection_t *c, xcb_visualid_t id)
{
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; screen.rem; xcb_screen_next(&screen)) {
        xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
        for (; depth.rem; xcb_depth_next(&depth)) {
            xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
            for (; visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

// Whether the window takes RGB32 pixels as they are.
bool windowTakesRgb32(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    bool fits = false;
    if (geometry && attributes && geometry->depth == kDepth) {
        const xcb_visualtype_t *visual = findVisual(c, attributes->visual);
        fits = visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == kRedMask
            && visual->green_mask == kGreenMask && visual->blue_mask == kBlueMask;
    }
    std::free(geometry);
    std::free(attributes);
    return fits;
}

bool serverSharesMemory(xcb_connection_t *c)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t *version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    std::free(version);
    return version != nullptr;
}

// A process says once why its frames take the slower road.
void sayOnce(const char *text)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr, "Lumivane: %s\n", text);
}

} // namespace

struct FrameBuffer::Private
{
    xcb_connection_t *c = nullptr;
    bool bDirect = false;
    bool bShm = false;
    // Whether the server attaches a segment already marked for removal.
    bool bRemoveFirst = true;
    // The segment the image lies in, if it lies in one.
    uchar *pShared = nullptr;
    xcb_shm_seg_t iSegment = 0;
    xcb_window_t iWindow = XCB_WINDOW_NONE;
    xcb_gcontext_t iGc = 0;
    // Frames through the socket, where no memory is shared.
    std::unique_ptr<Platform::SocketPut> pSocket;
    bool bPending = false;
    xcb_get_input_focus_cookie_t pending {};
    // A window asks for the same frame several times in a row as it is
    // mapped, made full screen and exposed: the asks of one turn of the
    // event loop are gathered and the frame is put once, at its end.
    const QImage *pImage = nullptr;
    QRect queuedArea;
    bool bQueued = false;
    QObject queueContext;

    void queuePut(const QRect &area);
    void sendQueued();

    bool shareImage(QImage *image, const QSize &size);
    bool attachSegment(int id);
    void releaseShared();
    bool useWindow(xcb_window_t window);
    void releasePixmap();
};

bool FrameBuffer::Private::shareImage(QImage *image, const QSize &size)
{
    const int bytesPerLine = size.width() * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    // Marked for removal before the round trip to the server, so that a
    // process killed meanwhile leaves no segment behind: Linux lets the
    // server attach a removed segment while we still have it attached.
    // A server that cannot gets the segment the older way, removed only
    // once it is attached.
    if (bRemoveFirst)
        shmctl(id, IPC_RMID, nullptr);
    const bool attached = attachSegment(id);
    if (!attached && bRemoveFirst) {
        bRemoveFirst = false;
        shmdt(address);
        return shareImage(image, size);
    }
    if (!bRemoveFirst)
        shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        return false;
    }
    pShared = static_cast<uchar *>(address);
    // The last copy of the image unmaps the segment, so that a copy kept
    // somewhere never points into memory that is gone.
    *image = QImage(
        pShared, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
        [](void *shared) { shmdt(shared); }, pShared);
    return true;
}

bool FrameBuffer::Private::attachSegment(int id)
{
    iSegment = xcb_generate_id(c);
    xcb_generic_error_t *error = xcb_request_check(c, xcb_shm_attach_checked(c, iSegment, std::uint32_t(id), 1));
    const bool attached = error == nullptr;
    std::free(error);
    return attached;
}

void FrameBuffer::Private::releaseShared()
{
    if (!pShared)
        return;
    xcb_shm_detach(c, iSegment);
    xcb_flush(c);
    pShared = nullptr;
}

bool FrameBuffer::Private::useWindow(xcb_window_t window)
{
    if (window == iWindow)
        return true;
    if (iGc != 0)
        xcb_free_gc(c, iGc);
    iGc = 0;
    iWindow = XCB_WINDOW_NONE;
    if (!windowTakesRgb32(c, window))
        return false;
    iGc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, iGc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    iWindow = window;
    return true;
}

void FrameBuffer::Private::queuePut(const QRect &area)
{
    queuedArea |= area;
    if (bQueued)
        return;
    bQueued = true;
    QTimer::singleShot(0, &queueContext, [this] { sendQueued(); });
}

void FrameBuffer::Private::sendQueued()
{
    if (!bQueued)
        return;
    bQueued = false;
    const QRect part = queuedArea & pImage->rect();
    queuedArea = QRect();
    if (part.isEmpty() || iWindow == XCB_WINDOW_NONE)
        return;
    // A copy of the image somebody made writeable lies elsewhere than the
    // segment: the server gets the pixels from that copy then.
    if (pShared && pImage->constBits() == pShared) {
        xcb_shm_put_image(c, iWindow, iGc, std::uint16_t(pImage->width()), std::uint16_t(pImage->height()),
                          std::uint16_t(part.x()), std::uint16_t(part.y()), std::uint16_t(part.width()),
                          std::uint16_t(part.height()), std::int16_t(part.x()), std::int16_t(part.y()), kDepth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, iSegment, 0);
    } else {
        pSocket->put(*pImage, iWindow, iGc);
    }
    // The server answers in order: its reply says the put has been read.
    pending = xcb_get_input_focus(c);
    bPending = true;
    xcb_flush(c);
}

void FrameBuffer::Private::releasePixmap()
{
    if (pSocket)
        pSocket->release();
}

FrameBuffer::FrameBuffer()
    : d(std::make_unique<Private>())
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    d->pImage = &_image;
    d->c = QX11Info::connection();
    d->bDirect = d->c && Platform::SocketPut::serverStoresRgb32(d->c);
    d->bShm = d->bDirect && serverSharesMemory(d->c);
    if (d->bDirect)
        d->pSocket = std::make_unique<Platform::SocketPut>(d->c);
    if (d->bDirect && !d->bShm)
        sayOnce(kNoSharedMemory);
}

FrameBuffer::~FrameBuffer()
{
    waitUntilRead();
    _image = QImage();
    d->releaseShared();
    d->releasePixmap();
    if (d->iGc != 0)
        xcb_free_gc(d->c, d->iGc);
    if (d->c)
        xcb_flush(d->c);
}

bool FrameBuffer::direct() const
{
    return d->bDirect;
}

void FrameBuffer::resize(const QSize &size)
{
    waitUntilRead();
    _image = QImage();
    d->releaseShared();
    d->releasePixmap();
    if (size.isEmpty())
        return;
    bool refused = false;
    if (d->bShm && !d->shareImage(&_image, size)) {
        // An address-space limit refuses this segment; it would refuse the
        // next ones just as well.
        d->bShm = false;
        refused = true;
    }
    if (!d->pShared)
        _image = QImage(size, QImage::Format_RGB32);
    // Whatever refused the segment most likely refuses the ordinary image
    // too; the one line says which.
    if (_image.isNull())
        sayOnce("no memory for a frame of this size; the window stays empty");
    else if (refused)
        sayOnce(kNoSharedMemory);
}

bool FrameBuffer::put(Platform::WindowHandle window, const QRect &area)
{
    if (!d->bDirect || _image.isNull())
        return d->bDirect;
    if (window == 0 || window > 0xFFFFFFFFu || !d->useWindow(xcb_window_t(window))) {
        d->bDirect = false;
        sayOnce("the window takes no 32-bit pixels as they are; frames are painted through Qt");
        return false;
    }
    d->queuePut(area);
    return true;
}

void FrameBuffer::waitUntilRead()
{
    // A frame asked for but not yet put goes now, before the image changes.
    d->sendQueued();
    if (!d->bPending)
        return;
    d->bPending = false;
    std::free(xcb_get_input_focus_reply(d->c, d->pending, nullptr));
}

// SPDX-License-Identifier: MIT
// lumivane-floor: what a saver frame costs apart from computing its pixels.
//
// Shows a full-screen window on every screen, as the saver does, and at the
// saver's default frame rate does what the saver's frame does with its
// image, minus the wave field: every scan line is written by the row
// kernel's own spread from a row of distinct pixels that is ready, into the
// same frame buffer, and the frame is handed to the window system as the
// effect widget hands it. What this process costs
// is the least any saver frame can cost on this machine, however fast the
// distinct pixels are computed. tools/saver-compare.sh runs it as the
// contender "floor".
#include "effect/qtlumivane.h"
#include "effect/rowkernelchoice.h"
#include "effect/wavefield.h"
#include "platform/framebuffer.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class FloorWindow : public QWidget
{
public:
    FloorWindow()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (_buffer.direct())
            setAttribute(Qt::WA_PaintOnScreen);
        setCursor(QCursor(Qt::BlankCursor));
        auto *timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this] { frame(); });
        // The saver's frame rate when no setting says otherwise.
        timer->start(1000 / QtLumivane::DefaultFps);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int w = width();
        _buffer.resize(size());
        // The wave field's own map of columns to distinct pixels.
        _field.resize(w, height(), Qt::black, Qt::blue, Qt::white);
        _distinct.assign(std::size_t(std::min(w, int(WaveField::CoordinateRange)) + RowKernels::Padding), 0u);
    }

    QPaintEngine *paintEngine() const override
    {
        return _buffer.paintsItself(this) ? nullptr : QWidget::paintEngine();
    }

    // The effect widget's own paint path, so that the floor shows its
    // frames exactly as the saver does.
    void paintEvent(QPaintEvent *event) override
    {
        _buffer.paint(this, event->rect());
    }

private:
    void frame()
    {
        _buffer.waitUntilRead();
        QImage &image = *_buffer.image();
        if (image.isNull())
            return;
        ++_iFrame;
        for (std::size_t i = 0; i < _distinct.size(); ++i)
            _distinct[i] = 0xFF000000u | ((std::uint32_t(i) + _iFrame) & 0xFFFFu);
        const RowKernelChoice::Id kernel = RowKernelChoice::selected();
        const RowKernels::SpreadFunction spread = RowKernelChoice::spread(kernel);
        uchar *bits = image.bits();
        for (int y = 0; y < image.height(); ++y) {
            spread(_distinct.data(), _field.columnToDistinct(),
                   reinterpret_cast<std::uint32_t *>(bits + std::ptrdiff_t(y) * image.bytesPerLine()), image.width());
        }
        RowKernelChoice::finish(kernel)();
        update();
    }

    FrameBuffer _buffer;
    WaveField _field;
    std::vector<std::uint32_t> _distinct;
    std::uint32_t _iFrame = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fprintf(help ? stdout : stderr,
                     "Usage: lumivane-floor\n"
                     "Shows the saver's frames on every screen without computing a pixel,\n"
                     "until it is ended; tools/saver-compare.sh measures what that costs.\n");
        return help ? 0 : 2;
    }
    QApplication app(argc, argv);
    // Without a screen there would be nothing to measure, and nothing to end.
    if (QGuiApplication::screens().isEmpty()) {
        std::fprintf(stderr, "lumivane-floor: no screen to show the frames on\n");
        return 1;
    }
    std::vector<std::unique_ptr<FloorWindow>> windows;
    for (QScreen *screen : QGuiApplication::screens()) {
        windows.push_back(std::make_unique<FloorWindow>());
        windows.back()->setGeometry(screen->geometry());
        windows.back()->showFullScreen();
    }
    return QApplication::exec();
}

// SPDX-License-Identifier: MIT
#pragma once

#include "effect/qtlumivane.h"
#include "platform/nativewindow.h"

class QTimer;

// The live preview drawn inside a foreign host window. It closes itself when
// the host goes away or a system command reaches it.
class Lumivane2F : public QtLumivane
{
    Q_OBJECT

public:
    explicit Lumivane2F(const Platform::WindowHandle &_hHost,
                        const Settings::Overrides &overrides = Settings::Overrides(), QWidget *parent = nullptr);
    ~Lumivane2F() override;

    // False when the host could not be made the preview's parent.
    bool isEmbedded() const { return _bEmbedded; }
    // The preview's largest size: the whole screen area, within 8192 x 8192.
    static QSize largestSize();

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void slotHostCheck();

private:
    // Kept so a host killed without telling its children is still noticed.
    Platform::WindowHandle _hHost;
    bool _bEmbedded = false;
    QTimer *_pHostCheck;
};

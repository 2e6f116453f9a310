// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QPixmap>
#include <QPointer>

class QLabel;

// The dark drop shadow under a credits label over the live preview. The
// preview repaints the label with every frame; blurring its text again each
// time would cost more than the frame itself. The label with its shadow is
// drawn once into a pixmap and that pixmap is drawn from then on, until the
// label's text, style sheet, font, colours, alignment or size, or the
// screen's device pixel ratio, change.
class CreditsShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT

public:
    explicit CreditsShadow(QLabel *label);

    // How often the shadow was drawn anew: what the cache saved shows here.
    int renderCount() const { return _iRenders; }

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    struct Key
    {
        QString text;
        QString styleSheet;
        QFont font;
        QPalette palette;
        int alignment = 0;
        QRectF bounds;
        qreal dpr = 0;
        QColor color;
        QPointF offset;
        qreal blurRadius = 0;
        bool operator==(const Key &other) const;
    };
    Key currentKey(const QPainter *painter) const;
    void renderCache(QPainter *painter, const Key &key);

    QPointer<QLabel> _pLabel;
    Key _key;
    QPixmap _cache;
    // Where the cache lies relative to the label's origin on the device.
    QPoint _cacheOffset;
    int _iRenders = 0;
};

// SPDX-License-Identifier: MIT
#include "creditsshadow.h"

#include <QLabel>
#include <QPainter>

CreditsShadow::CreditsShadow(QLabel *label)
    : QGraphicsDropShadowEffect(label)
    , _pLabel(label)
{
}

bool CreditsShadow::Key::operator==(const Key &other) const
{
    return text == other.text && styleSheet == other.styleSheet && font == other.font && palette == other.palette
        && alignment == other.alignment && bounds == other.bounds && dpr == other.dpr && color == other.color
        && offset == other.offset && blurRadius == other.blurRadius;
}

CreditsShadow::Key CreditsShadow::currentKey(const QPainter *painter) const
{
    Key key;
    if (_pLabel) {
        key.text = _pLabel->text();
        key.styleSheet = _pLabel->styleSheet();
        key.font = _pLabel->font();
        key.palette = _pLabel->palette();
        key.alignment = int(_pLabel->alignment());
    }
    key.bounds = boundingRect();
    key.dpr = painter->device()->devicePixelRatioF();
    key.color = color();
    key.offset = offset();
    key.blurRadius = blurRadius();
    return key;
}

void CreditsShadow::sourceChanged(ChangeFlags flags)
{
    _cache = QPixmap();
    QGraphicsDropShadowEffect::sourceChanged(flags);
}

void CreditsShadow::draw(QPainter *painter)
{
    // The cache holds device pixels: it fits a painter that only moves.
    const QTransform world = painter->worldTransform();
    if (!_pLabel || world.type() > QTransform::TxTranslate) {
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }
    const Key key = currentKey(painter);
    if (_cache.isNull() || !(key == _key))
        renderCache(painter, key);
    if (_cache.isNull())
        return;
    const QPoint origin = world.map(QPoint(0, 0));
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(origin + _cacheOffset, _cache);
    painter->setWorldTransform(world);
}

void CreditsShadow::renderCache(QPainter *painter, const Key &key)
{
    _key = key;
    ++_iRenders;
    // The label on its padded area, in the painter's device coordinates:
    // where the shadow lands and how large it is.
    QPoint deviceOffset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &deviceOffset, PadToEffectiveBoundingRect);
    if (source.isNull()) {
        _cache = QPixmap();
        return;
    }
    _cache = QPixmap(source.size());
    _cache.setDevicePixelRatio(source.devicePixelRatioF());
    _cache.fill(Qt::transparent);
    const QSize logical = (QSizeF(source.size()) / source.devicePixelRatioF()).toSize();
    QPainter cachePainter(&_cache);
    // The base class draws at the device offset with no world transform;
    // the window moves that offset to the cache's corner.
    cachePainter.setWindow(QRect(deviceOffset, logical));
    cachePainter.setViewport(QRect(QPoint(0, 0), logical));
    QGraphicsDropShadowEffect::draw(&cachePainter);
    cachePainter.end();
    _cacheOffset = deviceOffset - painter->worldTransform().map(QPoint(0, 0));
}

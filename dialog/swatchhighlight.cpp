// SPDX-License-Identifier: MIT
#include "swatchhighlight.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

// Draws a two-tone frame over one cell of the grid widget it is a child of. It filters the grid's
// events to follow its size and to show or hide with its focus. setCurrent only stores the cell
// and asks for a repaint; paintEvent then takes the place from cellRect.
SwatchHighlight::SwatchHighlight(QWidget *grid, int rows, int columns)
    : QWidget(grid)
    , _pGrid(grid)
    , _iRows(qMax(1, rows))
    , _iColumns(qMax(1, columns))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    grid->installEventFilter(this);
    setGeometry(grid->rect());
    setVisible(grid->hasFocus());
}

void SwatchHighlight::setCurrent(int row, int column)
{
    _iRow = row;
    _iColumn = column;
    update();
}

QRect SwatchHighlight::cellRect() const
{
    if (!_pGrid)
        return QRect();
    // The grid's cells keep the size it asks for, whatever room it gets.
    const QSize grid = _pGrid->sizeHint();
    const int width = grid.width() / _iColumns;
    const int height = grid.height() / _iRows;
    // Right to left, column 0 is the rightmost: of 8 columns it is drawn at 8 - 1 - 0 = 7.
    const int column = _pGrid->isRightToLeft() ? _iColumns - 1 - _iColumn : _iColumn;
    return QRect(column * width, _iRow * height, width, height);
}

bool SwatchHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _pGrid) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(_pGrid->rect());
            break;
        case QEvent::FocusIn:
            // Children added to the grid later would otherwise lie above the highlight.
            raise();
            show();
            break;
        case QEvent::FocusOut:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SwatchHighlight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int band = bandWidth();
    const auto fillBand = [&painter, band](const QRect &outside, const QColor &color) {
        QPainterPath path;
        // Odd-even filling leaves the inner rectangle, covered twice, unpainted, so only a ring is
        // filled.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(outside);
        path.addRect(outside.adjusted(band, band, -band, -band));
        painter.fillPath(path, color);
    };
    const QRect cell = cellRect();
    fillBand(cell, Qt::black);
    // Starts where the black ring ends: together they take the outer 4 pixels of the cell.
    fillBand(cell.adjusted(band, band, -band, -band), Qt::white);
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

// The keyboard's highlight in a grid of colours, drawn over the toolkit's
// faint one: a black and a white band around the current cell, so that one
// of them stands out at least 4.5:1 against any colour of the cells. Shown
// while the grid has the focus; lets the mouse through.
class SwatchHighlight : public QWidget
{
    Q_OBJECT

public:
    // Over grid, whose cells lie in rows and columns of equal size from its
    // top left corner (from its top right one, right to left).
    SwatchHighlight(QWidget *grid, int rows, int columns);

    void setCurrent(int row, int column);
    // The current cell's place in the grid.
    QRect cellRect() const;

    static int bandWidth() { return 2; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> _pGrid;
    int _iRows;
    int _iColumns;
    int _iRow = 0;
    int _iColumn = 0;
};

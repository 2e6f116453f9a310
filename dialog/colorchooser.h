// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QHash>
#include <QMargins>
#include <QPointer>

#include <functional>

class QColorDialog;
class QLineEdit;
class QScrollArea;

// The toolkit's colour dialog, held in a dialog of our own that says which
// colour is being chosen and fits the screen it opens on: where the colour
// dialog is larger than the screen (a high scale on a small screen), it
// scrolls inside a window that fits. The keyboard starts in the #rrggbb
// field; Return takes the colour shown, also the one the arrow keys
// highlight in a grid of colours, and Escape keeps the old one.
class ColorChooser : public QDialog
{
    Q_OBJECT

public:
    ColorChooser(const QColor &_cInitial, const QString &_sTitle, QWidget *parent = nullptr);

    QColor currentColor() const;
    void setCurrentColor(const QColor &_cColor);
    // Gives the chooser the size it needs where that fits the room (a
    // screen's available geometry) with a window frame, else the room's.
    void fitInto(const QRect &_room);

    // What a window's frame takes around it: as the window system says
    // once it is shown, else the style's title bar and borders.
    static QMargins frameAllowance(const QWidget *window);

public slots:
    void done(int _iResult) override;

signals:
    // The colour accepted, told before the chooser hides, so that whatever
    // takes the focus back sees the new colour.
    void colorChosen(const QColor &_cColor);

private slots:
    void describeColor(const QColor &_cColor);
    void slotSwatch(int _iRow, int _iColumn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void nameSwatches(QWidget *grid, int rows);

    QColorDialog *_pColors;
    QScrollArea *_pScroll;
    QPointer<QLineEdit> _pHexField;
    // A grid of colours in which the arrow keys moved the highlight.
    QPointer<QObject> _pMovedIn;
    // For each grid of colours, what names the colour in one of its cells.
    QHash<QObject *, std::function<void(int, int)>> _swatchNames;
};

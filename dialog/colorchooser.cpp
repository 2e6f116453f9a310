// SPDX-License-Identifier: MIT
#include "colorchooser.h"

#include "colorwords.h"
#include "swatchhighlight.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The toolkit's grids of basic and custom colours.
bool isColorGrid(const QObject *object)
{
    return object->inherits("QWellArray");
}

bool isReturn(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The rows of the grids of basic and custom colours, in the order the
// colour dialog makes them; their cells count down each column first.
const int kGridRows[] = { 6, 2 };
const int kGridColumns = 8;

QString colorInWords(const QColor &color)
{
    return ColorChooser::tr("%1, %2").arg(ColorWords::describe(color), color.name());
}

// The colour dialog held inside the chooser is a part of its window, not a
// dialog of its own: a screen reader would say "dialog" for it, nameless,
// each time the focus enters it.
QAccessibleInterface *innerColorDialogFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QColorDialog") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Pane);
}

} // namespace

ColorChooser::ColorChooser(const QColor &initial, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(innerColorDialogFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setWindowTitle(title);
    _pColors = new QColorDialog(initial, this);
    // Its own buttons would end only itself: it is a part of this window.
    _pColors->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    _pColors->setWindowFlags(Qt::Widget);
    _pColors->installEventFilter(this);
    int grids = 0;
    for (QWidget *child : _pColors->findChildren<QWidget *>()) {
        if (isColorGrid(child)) {
            child->installEventFilter(this);
            if (grids < int(sizeof kGridRows / sizeof *kGridRows))
                nameSwatches(child, kGridRows[grids++]);
        }
        auto *field = qobject_cast<QLineEdit *>(child);
        if (field && !qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
            _pHexField = field;
    }
    // The field is said with the whole colour, in words and #rrggbb: a
    // screen reader reading the line alone may drop its last character.
    if (_pHexField) {
        _pHexField->setAccessibleName(tr("Hex color"));
        _pHexField->installEventFilter(this);
        describeColor(initial);
        connect(_pColors, &QColorDialog::currentColorChanged, this, &ColorChooser::describeColor);
    }

    _pScroll = new QScrollArea(this);
    _pScroll->setFrameShape(QFrame::NoFrame);
    _pScroll->setFocusPolicy(Qt::NoFocus);
    _pScroll->setWidgetResizable(true);
    _pScroll->setWidget(_pColors);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_pScroll);
    layout->addWidget(buttons);

    // Typing a #rrggbb and Return is the plainest way from the keyboard,
    // and a screen reader says the colour there; the grid of basic colours
    // would start with nothing chosen.
    // Its text is selected as the focus arrives (eventFilter): a screen
    // reader then says the chooser's title before the selection.
    if (_pHexField)
        _pHexField->setFocus();
    QWidget *const anchor = parent ? parent->window() : nullptr;
    const QScreen *screen = anchor && anchor->windowHandle() ? anchor->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        fitInto(screen->availableGeometry());
}

QColor ColorChooser::currentColor() const
{
    return _pColors->currentColor();
}

void ColorChooser::setCurrentColor(const QColor &color)
{
    _pColors->setCurrentColor(color);
}

QMargins ColorChooser::frameAllowance(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins known = handle->frameMargins();
        if (!known.isNull())
            return known;
    }
    // Before it is shown the window system has not told the window's frame;
    // the style's title bar and border stand in for it.
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(border, title + border, border, border);
}

void ColorChooser::fitInto(const QRect &room)
{
    const QMargins frame = frameAllowance(this);
    const QSize inside(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom());
    // The whole colour dialog in sight, where the room allows.
    ensurePolished();
    _pColors->adjustSize();
    _pScroll->setMinimumSize(_pColors->sizeHint());
    const QSize full = sizeHint().expandedTo(minimumSizeHint());
    _pScroll->setMinimumSize(0, 0);
    QSize fitted = full.boundedTo(inside);
    // A scroll bar along one side takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (fitted.height() < full.height())
        fitted.setWidth(qMin(inside.width(), full.width() + bar));
    if (fitted.width() < full.width())
        fitted.setHeight(qMin(inside.height(), full.height() + bar));
    resize(fitted.expandedTo(QSize(1, 1)));
}

void ColorChooser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (_pHexField)
        _pScroll->ensureWidgetVisible(_pHexField);
}

void ColorChooser::describeColor(const QColor &color)
{
    if (_pHexField)
        _pHexField->setAccessibleDescription(colorInWords(color));
}

void ColorChooser::nameSwatches(QWidget *grid, int rows)
{
    // The grid's name is the colour under its keyboard highlight, so that
    // a screen reader says each as the arrow keys move; what the grid is
    // stays said by its label, as the grid's description. The highlight
    // itself is drawn plainer than the toolkit's.
    const bool basic = rows == kGridRows[0];
    auto *highlight = new SwatchHighlight(grid, rows, kGridColumns);
    const auto name = [grid, rows, basic, highlight](int row, int column) {
        const int index = row + column * rows;
        const QColor color = basic ? QColorDialog::standardColor(index) : QColorDialog::customColor(index);
        grid->setAccessibleName(colorInWords(color));
        highlight->setCurrent(row, column);
    };
    grid->setAccessibleDescription(basic ? tr("Basic colors") : tr("Custom colors"));
    name(0, 0);
    // The grid's own signal, by name: its class is the toolkit's own.
    connect(grid, SIGNAL(currentChanged(int, int)), this, SLOT(slotSwatch(int, int)));
    _swatchNames.insert(grid, name);
}

void ColorChooser::slotSwatch(int row, int column)
{
    const auto found = _swatchNames.constFind(sender());
    if (found != _swatchNames.constEnd())
        found.value()(row, column);
}

void ColorChooser::done(int result)
{
    if (result == Accepted)
        emit colorChosen(currentColor());
    QDialog::done(result);
}

bool ColorChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == _pHexField)
        QMetaObject::invokeMethod(_pHexField, "selectAll", Qt::QueuedConnection);
    if (event->type() == QEvent::FocusIn && isColorGrid(watched))
        _pMovedIn = nullptr;
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (isColorGrid(watched)) {
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            _pMovedIn = watched;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The grid takes a colour on Space only; Return takes the one
            // highlighted as well, once the arrow keys moved there.
            if (_pMovedIn == watched) {
                QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QCoreApplication::sendEvent(watched, &space);
            }
            break;
        default:
            break;
        }
        return QDialog::eventFilter(watched, event);
    }
    // The colour dialog, a dialog itself, would end only itself on these.
    if (watched == _pColors && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (isReturn(key)) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

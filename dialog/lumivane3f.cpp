// SPDX-License-Identifier: MIT
#include "lumivane3f.h"

#include "colorbuttonaccessible.h"
#include "colorchooser.h"
#include "credits.h"
#include "creditsshadow.h"
#include "focusring.h"
#include "previewaccessible.h"
#include "effect/qtlumivane.h"
#include "qtbuttoncolor.h"
#include "settings/settings.h"
#include "settings/settingsfile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {

const char *const kWhiteText = "QLabel { color : white; }";
// On a short screen the preview gives up height first, down to this share
// of its full height, where its credits are still legible.
const int kSmallestPreviewShare = 4;
// ... and the controls' text, last, down to this share of its size.
const int kSmallestTextPercent = 50;
// On a screen still too short, margins and spacing shrink to the DPI over
// this (2 pixels at 96 dpi).
const int kCompactGapDivisor = 48;

int fullPreviewHeight(int dpi)
{
    return dpi * 22 / 10;
}

QString fpsText(int fps)
{
    // Alt+F reaches the slider.
    return Lumivane3F::tr("&Frames per second (%1):").arg(fps);
}

QLabel *creditsLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(kWhiteText));
    // White text alone vanishes on the light bands of a palette; a thin
    // dark shadow keeps it readable on any colour.
    // Its offset and blur follow the text's size (setPreviewHeight).
    auto *shadow = new CreditsShadow(label);
    shadow->setColor(Qt::black);
    label->setGraphicsEffect(shadow);
    return label;
}

} // namespace

Lumivane3F::Lumivane3F(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    // Screen readers learn that the one label names all three colours, and
    // that the preview is an animation.
    ColorButtonAccessible::install();
    PreviewAccessible::install();
    auto *previewBox = new QGroupBox(this);
    previewBox->setAccessibleName(tr("Preview"));
    // A save in place stopped halfway is finished before the file is read.
    SettingsFile::standardLocation().finishInterruptedSave();
    _pPreview = new QtLumivane(previewBox);
    _pPreview->setAccessibleName(tr("The wave field in the chosen colors, at the chosen rate"));
    buildCredits();
    setPreviewHeight(fullPreviewHeight(logicalDpiY()));
    auto *previewLayout = new QGridLayout(previewBox);
    previewLayout->addWidget(_pPreview);

    auto *controlsBox = new QGroupBox(this);
    // Alt+C reaches the first colour, Tab the others.
    auto *chooseLabel = new QLabel(tr("&Choose colors:"), controlsBox);
    auto *button1 = new QtButtonColor(_pPreview->color1(), controlsBox);
    connect(button1, SIGNAL(colorChanged(const QColor &)), this, SLOT(slotColor1(const QColor &)));
    auto *button2 = new QtButtonColor(_pPreview->color2(), controlsBox);
    connect(button2, SIGNAL(colorChanged(const QColor &)), this, SLOT(slotColor2(const QColor &)));
    auto *button3 = new QtButtonColor(_pPreview->color3(), controlsBox);
    connect(button3, SIGNAL(colorChanged(const QColor &)), this, SLOT(slotColor3(const QColor &)));

    QtButtonColor *const buttons[] = { button1, button2, button3 };
    // What each colour sets in the picture: the lowest, the middle and the
    // highest values of the wave field.
    const QString names[] = { tr("Color 1, wave troughs"), tr("Color 2, middle"), tr("Color 3, wave crests") };
    const QString purposes[] = { tr("Color of the wave troughs"), tr("Color of the middle"),
                                 tr("Color of the wave crests") };
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setAccessibleName(names[i]);
        // A button without text has no mnemonic of its own: Alt and the
        // colour's number choose it, as Alt+C chooses the first.
        buttons[i]->setShortcut(QKeySequence(int(Qt::ALT) + Qt::Key_1 + i));
        buttons[i]->setPurpose(purposes[i]);
    }
    // Read before the first colour only: the buttons' own names say what
    // each colours.
    chooseLabel->setBuddy(button1);

    // The label before its slider, as screen readers read them. fitInto
    // reserves its width for its widest text.
    _pLabelFps = new QLabel(fpsText(_pPreview->fps()), controlsBox);
    // The slider says the rate itself: named without it, it is said once.
    _pLabelFps->setAccessibleName(tr("Frames per second:"));
    auto *slider = new QSlider(Qt::Horizontal, controlsBox);
    slider->setAccessibleName(tr("Frames per second"));
    slider->setRange(Settings::MinimumRate, Settings::MaximumRate);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBothSides);
    // Set before connecting: a stored rate outside the range stays in use
    // until the user moves the slider.
    slider->setValue(_pPreview->fps());
    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(slotSlider(const int &)));
    _pLabelFps->setBuddy(slider);

    auto *controlsLayout = new QGridLayout(controlsBox);
    controlsLayout->addWidget(chooseLabel, 0, 0, 1, 1);
    controlsLayout->addWidget(button1, 0, 1, 1, 1);
    controlsLayout->addWidget(button2, 0, 2, 1, 1);
    controlsLayout->addWidget(button3, 0, 3, 1, 1);
    controlsLayout->addWidget(_pLabelFps, 1, 0, 1, 1);
    controlsLayout->addWidget(slider, 1, 1, 1, 3);

    auto *buttonBox = new QDialogButtonBox(this);
    buttonBox->addButton(QDialogButtonBox::Cancel);
    buttonBox->addButton(QDialogButtonBox::Ok);
    QPushButton *cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(cancel, SIGNAL(clicked()), this, SLOT(reject()));
    QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ok, SIGNAL(clicked()), this, SLOT(slotOk()));
    // The same words with a mnemonic each; Alt+C belongs to the colours.
    ok->setText(tr("&OK"));
    cancel->setText(tr("C&ancel"));

    // Keyboard users go through the choices in reading order, then confirm.
    setTabOrder(button1, button2);
    setTabOrder(button2, button3);
    setTabOrder(button3, slider);
    setTabOrder(slider, ok);
    setTabOrder(ok, cancel);
    // The keyboard starts on the first choice, as in the system's dialogs.
    button1->setFocus();
    // The title says what the window is, and a screen reader says it; the
    // credits over the preview are the dialog's description until it has
    // been said once (changeEvent), and stay the preview's, where a reader
    // finds them again.
    setWindowTitle(tr("%1 Screen Saver Settings").arg(QCoreApplication::applicationName()));
    // The menu entry's icon, which docks and task bars show for the window.
    setWindowIcon(QIcon(QStringLiteral(":/lumivane.png")));
    QStringList credits;
    for (const auto &credit : qAsConst(_vCredits))
        credits.append(credit.first->text().simplified());
    setAccessibleDescription(credits.join(QLatin1String(". ")));
    _pPreview->setAccessibleDescription(accessibleDescription());

    auto *layout = new QGridLayout(this);
    layout->addWidget(previewBox);
    layout->addWidget(controlsBox);
    layout->addWidget(buttonBox);
    // A focus mark that shows on any colour and tells the focused OK from
    // the merely default one, whatever the style.
    for (QWidget *marked : { static_cast<QWidget *>(button1), static_cast<QWidget *>(button2),
                             static_cast<QWidget *>(button3), static_cast<QWidget *>(slider),
                             static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel) })
        new FocusRing(marked);

    // Where QDialog places a window without a parent: the screen under
    // the mouse pointer.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        fitInto(screen->availableGeometry());
}

void Lumivane3F::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The native window exists from the first show on.
    if (!_bFollowsScreen && windowHandle()) {
        connect(windowHandle(), SIGNAL(screenChanged(QScreen *)), this, SLOT(slotScreenChanged(QScreen *)));
        _bFollowsScreen = true;
    }
    orderButtonsAsSeen();
    // A file that could not be read is said at once, before the user
    // chooses anything that could not be saved.
    if (!_bReadProblemShown && !_pPreview->settingsProblem().isEmpty()) {
        _bReadProblemShown = true;
        showMessage(QMessageBox::Warning, SettingsFile::notReadText(_pPreview->settingsProblem()));
    }
}

void Lumivane3F::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // A screen reader says a window's name and description each time it
    // is activated: the credits, said as the dialog first became active,
    // are not said again on each return from the colour chooser.
    if (isActiveWindow())
        _bCreditsSaid = true;
    else if (_bCreditsSaid && !accessibleDescription().isEmpty())
        setAccessibleDescription(QString());
}

void Lumivane3F::orderButtonsAsSeen()
{
    // A screen reader lists the buttons in the order of the widgets, which
    // is the order they were added in, not where the platform's button
    // order puts them: raising each in turn, as read, puts them in order.
    auto *box = findChild<QDialogButtonBox *>();
    if (!box)
        return;
    QList<QAbstractButton *> shown = box->buttons();
    const bool rightToLeft = box->layoutDirection() == Qt::RightToLeft;
    std::sort(shown.begin(), shown.end(), [rightToLeft](const QAbstractButton *a, const QAbstractButton *b) {
        return rightToLeft ? a->x() > b->x() : a->x() < b->x();
    });
    for (QAbstractButton *button : qAsConst(shown))
        button->raise();
}

void Lumivane3F::slotScreenChanged(QScreen *screen)
{
    if (screen)
        fitInto(screen->availableGeometry());
}

void Lumivane3F::fitInto(const QRect &room)
{
    const QMargins frame = frameAllowance();
    const QSize inside(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom());
    // Style sheets and fonts reach the children's size hints on polish.
    ensurePolished();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFont(QFont()); // the application's, as the DPI gives it
    setCompact(false);
    reserveFpsLabelWidth();
    const QFont full = font();
    int height = fitPreview(inside);
    const auto fits = [&] { return height <= inside.height() && minimumSizeHint().width() <= inside.width(); };
    // Where even the smallest preview leaves too little room, the space
    // between the controls narrows before their text gets any smaller: the
    // user chose that size.
    if (!fits()) {
        setCompact(true);
        height = fitPreview(inside);
    }
    // Then the controls' text shrinks too, step by step, down to a size
    // still readable.
    for (int percent = 90; percent >= kSmallestTextPercent; percent -= 10) {
        if (fits())
            break;
        QFont smaller = full;
        if (full.pointSizeF() > 0)
            smaller.setPointSizeF(full.pointSizeF() * percent / 100);
        else
            smaller.setPixelSize(qMax(1, full.pixelSize() * percent / 100));
        setFont(smaller);
        reserveFpsLabelWidth();
        height = fitPreview(inside);
    }
    // The DPI's width where it fits, and never less than the controls need.
    setFixedSize(qMax(minimumSizeHint().width(), qMin(logicalDpiX() * 4, inside.width())), height);
}

void Lumivane3F::setCompact(bool compact)
{
    // The style's margins and spacing (-1), or a few pixels of the DPI.
    const int gap = compact ? qMax(2, logicalDpiX() / kCompactGapDivisor) : -1;
    for (QWidget *widget : { static_cast<QWidget *>(this), _pPreview->parentWidget(), _pLabelFps->parentWidget() }) {
        auto *grid = static_cast<QGridLayout *>(widget->layout());
        grid->setContentsMargins(gap, gap, gap, gap);
        grid->setSpacing(gap);
        // The dialog's layout holds the boxes' old sizes until told.
        widget->updateGeometry();
    }
}

int Lumivane3F::fitPreview(const QSize &room)
{
    const int fullHeight = fullPreviewHeight(logicalDpiY());
    const int smallestHeight = fullHeight / kSmallestPreviewShare;
    const QWidget *previewBox = _pPreview->parentWidget();
    const QWidget *controlsBox = _pLabelFps->parentWidget();
    int previewHeight = fullHeight;
    for (;;) {
        setPreviewHeight(previewHeight);
        // What adjustSize would give, without its cap at two thirds of the
        // screen: the layout's own height.
        const int height = sizeHint().expandedTo(minimumSizeHint()).height();
        const int excess = height - room.height();
        // The credits' longest line may be what makes the dialog too wide.
        const int previewWidth = previewBox->minimumSizeHint().width();
        const int excessWidth = minimumSizeHint().width() - room.width();
        const bool creditsWidest = previewWidth >= controlsBox->minimumSizeHint().width();
        if ((excess <= 0 && (excessWidth <= 0 || !creditsWidest)) || previewHeight == smallestHeight)
            return height;
        int next = previewHeight - qMax(0, excess);
        if (excessWidth > 0 && creditsWidest)
            next = qMin(next, previewHeight - qMax(1, previewHeight * excessWidth / qMax(1, previewWidth)));
        previewHeight = qMax(smallestHeight, next);
    }
}

QMargins Lumivane3F::frameAllowance() const
{
    return ColorChooser::frameAllowance(this);
}

void Lumivane3F::setPreviewHeight(const int &previewHeight)
{
    _pPreview->setFixedHeight(previewHeight);
    // The dialog's layout holds the preview box's old size until told.
    _pPreview->parentWidget()->updateGeometry();
    // The credits, their margins and spacing shrink with the preview, so
    // they still fit over it.
    const int dpi = _pPreview->logicalDpiY();
    const int fullHeight = fullPreviewHeight(logicalDpiY());
    const auto scaled = [&](int length) { return length * previewHeight / fullHeight; };
    // The shadow's offset and blur too, or shrunk text looks doubled.
    const int shadowOffset = qMax(1, scaled(qMax(1, dpi / 96)));
    for (const auto &credit : qAsConst(_vCredits)) {
        QFont font = credit.first->font();
        font.setPixelSize(qMax(1, scaled(dpi / credit.second)));
        credit.first->setFont(font);
        if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(credit.first->graphicsEffect())) {
            shadow->setOffset(shadowOffset, shadowOffset);
            shadow->setBlurRadius(2 * shadowOffset);
        }
    }
    auto *credits = static_cast<QGridLayout *>(_pPreview->layout());
    credits->setContentsMargins(scaled(_creditsMargins.left()), scaled(_creditsMargins.top()),
                                scaled(_creditsMargins.right()), scaled(_creditsMargins.bottom()));
    credits->setVerticalSpacing(scaled(_iCreditsSpacing));
}

void Lumivane3F::reserveFpsLabelWidth()
{
    // The widest text the label shows from the start, so that moving the
    // slider never moves the columns.
    const QString shown = _pLabelFps->text();
    int widest = 0;
    QVector<int> rates { _pPreview->fps() };
    for (int fps = Settings::MinimumRate; fps <= Settings::MaximumRate; ++fps)
        rates.append(fps);
    _pLabelFps->setMinimumWidth(0);
    for (int fps : qAsConst(rates)) {
        _pLabelFps->setText(fpsText(fps));
        widest = qMax(widest, _pLabelFps->sizeHint().width());
    }
    _pLabelFps->setText(shown);
    _pLabelFps->setMinimumWidth(widest);
}

// The fonts' pixel sizes come with the preview's height (setPreviewHeight).
void Lumivane3F::buildCredits()
{
    QFont title;
    title.setWeight(QFont::Bold);
    title.setFamily(QStringLiteral("Times new roman"));
    QFont name;
    name.setFamily(QStringLiteral("Times new roman"));
    const QFont small;

    struct Credit
    {
        QString text;
        const QFont &font;
        int divisor;
        bool linesCentred;
    };
    const Credit credits[] = {
        { QCoreApplication::applicationName(), title, 4, false },
        { QStringLiteral(LUMIVANE_CREDITS_NAME), name, 5, false },
        { QStringLiteral(LUMIVANE_CREDITS_ROLE), small, 7, false },
        { QStringLiteral(LUMIVANE_CREDITS_FIELD_LINE1 "\n" LUMIVANE_CREDITS_FIELD_LINE2).trimmed(), small, 7, true },
        { QStringLiteral(LUMIVANE_CREDITS_CONTACT), small, 7, false },
    };
    auto *layout = new QGridLayout(_pPreview);
    for (const Credit &credit : credits) {
        // An empty line takes no row, so the others stay centred.
        if (credit.text.isEmpty())
            continue;
        QLabel *label = creditsLabel(credit.text, _pPreview);
        label->setFont(credit.font);
        if (credit.linesCentred)
            label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label, _vCredits.size(), 0, Qt::AlignHCenter);
        _vCredits.append({ label, credit.divisor });
    }
    _creditsMargins = layout->contentsMargins();
    _iCreditsSpacing = layout->verticalSpacing();
}

void Lumivane3F::slotColor1(const QColor &color)
{
    _pPreview->setColor1(color);
}

void Lumivane3F::slotColor2(const QColor &color)
{
    _pPreview->setColor2(color);
}

void Lumivane3F::slotColor3(const QColor &color)
{
    _pPreview->setColor3(color);
}

void Lumivane3F::slotOk()
{
    QString reason;
    Settings::SaveResult result = Settings::SaveResult::Failed;
    if (_pPreview->saveSettings(&reason, &result)) {
        if (result == Settings::SaveResult::SavedOverChange)
            connect(showMessage(QMessageBox::Information, reason), &QDialog::finished, this, &QDialog::accept);
        else
            accept();
        return;
    }
    if (result == Settings::SaveResult::FailedDamaged) {
        offerReplacement(reason);
        return;
    }
    // Staying open keeps the user's choice; they may fix the folder and
    // press OK again, or cancel.
    showSaveFailure(reason);
}

void Lumivane3F::offerReplacement(const QString &reason)
{
    QMessageBox *box = showMessage(QMessageBox::Question,
                                   tr("%1\n\nIt holds only NUL bytes, as a crash can leave a file. Replace it with "
                                      "these settings? Its bytes are kept beside it, in %2.damaged.")
                                       .arg(reason, QDir::toNativeSeparators(_pPreview->settingsFile())),
                                   QMessageBox::Yes | QMessageBox::No);
    connect(box, &QMessageBox::finished, this, [this](int button) {
        if (button != QMessageBox::Yes)
            return;
        QString failure;
        if (_pPreview->replaceDamagedSettings(&failure))
            accept();
        else
            showSaveFailure(failure);
    });
}

void Lumivane3F::slotSlider(const int &value)
{
    _pPreview->setFps(value);
    _pLabelFps->setText(fpsText(_pPreview->fps()));
}

void Lumivane3F::showSaveFailure(const QString &reason)
{
    showMessage(QMessageBox::Warning, tr("The settings could not be saved to %1.\n\n%2")
                                          .arg(QDir::toNativeSeparators(_pPreview->settingsFile()), reason));
}

QMessageBox *Lumivane3F::showMessage(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons)
{
    auto *box = new QMessageBox(icon, QCoreApplication::applicationName(), text, buttons, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

void Lumivane3F::placeOver(Platform::WindowHandle _hOwner)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!Platform::windowFrame(_hOwner, &x, &y, &width, &height))
        return;
    adjustSize();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(QRect(x, y, width, height).center());
    const QScreen *screen = QGuiApplication::screenAt(placed.center());
    if (!screen) {
        // A minimised owner lies far off every screen: the dialog goes to
        // the middle of the owner's monitor instead, or of the primary
        // screen.
        QRect area;
        if (Platform::monitorArea(_hOwner, &x, &y, &width, &height))
            area = QRect(x, y, width, height);
        else if (const QScreen *primary = QGuiApplication::primaryScreen())
            area = primary->availableGeometry();
        placed.moveCenter(area.center());
        screen = QGuiApplication::screenAt(placed.center());
    }
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QPoint last(area.x() + area.width() - placed.width(), area.y() + area.height() - placed.height());
        placed.moveTo(qBound(area.x(), placed.x(), qMax(area.x(), last.x())),
                      qBound(area.y(), placed.y(), qMax(area.y(), last.y())));
    }
    move(placed.topLeft());
}

void Lumivane3F::blockOwner(Platform::WindowHandle _hOwner)
{
    releaseOwner();
    if (Platform::enableWindow(_hOwner, false))
        _hBlockedOwner = _hOwner;
}

void Lumivane3F::done(int _iResult)
{
    // Before the dialog hides, so that the system can give the activation
    // back to the owner.
    releaseOwner();
    QDialog::done(_iResult);
}

void Lumivane3F::releaseOwner()
{
    if (_hBlockedOwner)
        Platform::enableWindow(_hBlockedOwner, true);
    _hBlockedOwner = 0;
}

Lumivane3F::~Lumivane3F()
{
    releaseOwner();
}

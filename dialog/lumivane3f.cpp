// SPDX-License-Identifier: MIT
#include "lumivane3f.h"

#include "credits.h"
#include "effect/qtlumivane.h"
#include "qtbuttoncolor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

namespace {

const char *const kWhiteText = "QLabel { color : white; }";

QString fpsText(int fps)
{
    return QStringLiteral("Frames per second (%1):").arg(fps);
}

QLabel *creditsLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(QLatin1String(kWhiteText));
    return label;
}

} // namespace

Lumivane3F::Lumivane3F(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    auto *previewBox = new QGroupBox(this);
    _pPreview = new QtLumivane(previewBox);
    _pPreview->setFixedHeight(logicalDpiY() * 22 / 10);
    buildCredits();
    auto *previewLayout = new QGridLayout(previewBox);
    previewLayout->addWidget(_pPreview);

    auto *controlsBox = new QGroupBox(this);
    auto *chooseLabel = new QLabel(tr("Choose colors:"), controlsBox);
    auto *button1 = new QtButtonColor(_pPreview->color1(), controlsBox);
    connect(button1, SIGNAL(colorChanged(const QColor &)), this, SLOT(slotColor1(const QColor &)));
    auto *button2 = new QtButtonColor(_pPreview->color2(), controlsBox);
    connect(button2, SIGNAL(colorChanged(const QColor &)), this, SLOT(slotColor2(const QColor &)));
    auto *button3 = new QtButtonColor(_pPreview->color3(), controlsBox);
    connect(button3, SIGNAL(colorChanged(const QColor &)), this, SLOT(slotColor3(const QColor &)));

    auto *slider = new QSlider(Qt::Horizontal, controlsBox);
    slider->setRange(10, 100);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBothSides);
    // Set before connecting: a stored rate outside the range stays in use
    // until the user moves the slider.
    slider->setValue(_pPreview->fps());
    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(slotSlider(const int &)));
    _pLabelFps = new QLabel(fpsText(_pPreview->fps()), controlsBox);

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

    auto *layout = new QGridLayout(this);
    layout->addWidget(previewBox);
    layout->addWidget(controlsBox);
    layout->addWidget(buttonBox);

    adjustSize();
    setFixedWidth(logicalDpiX() * 4);
    setFixedHeight(height());
}

void Lumivane3F::buildCredits()
{
    const int dpi = _pPreview->logicalDpiY();
    QFont title;
    title.setWeight(QFont::Bold);
    title.setFamily(QStringLiteral("Times new roman"));
    title.setPixelSize(dpi / 4);
    QFont name;
    name.setFamily(QStringLiteral("Times new roman"));
    name.setPixelSize(dpi / 5);
    QFont small;
    small.setPixelSize(dpi / 7);

    QLabel *labels[] = {
        creditsLabel(QCoreApplication::applicationName(), title, _pPreview),
        creditsLabel(QStringLiteral(LUMIVANE_CREDITS_NAME), name, _pPreview),
        creditsLabel(QStringLiteral(LUMIVANE_CREDITS_ROLE), small, _pPreview),
        creditsLabel(QStringLiteral(LUMIVANE_CREDITS_FIELD_LINE1 "\n" LUMIVANE_CREDITS_FIELD_LINE2),
                     small, _pPreview),
        creditsLabel(QStringLiteral(LUMIVANE_CREDITS_CONTACT), small, _pPreview),
    };
    labels[3]->setAlignment(Qt::AlignHCenter);
    auto *layout = new QGridLayout(_pPreview);
    for (int row = 0; row < 5; ++row)
        layout->addWidget(labels[row], row, 0, Qt::AlignHCenter);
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
    if (!_pPreview->saveSettings(&reason)) {
        // Staying open keeps the user's choice; they may fix the folder and
        // press OK again, or cancel.
        showSaveFailure(reason);
        return;
    }
    accept();
}

void Lumivane3F::slotSlider(const int &value)
{
    _pPreview->setFps(value);
    _pLabelFps->setText(fpsText(_pPreview->fps()));
}

void Lumivane3F::showSaveFailure(const QString &reason)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                tr("The settings could not be saved to %1.\n\n%2\n\n"
                                   "The settings are kept beside the program, so its folder "
                                   "must be writable.")
                                    .arg(QDir::toNativeSeparators(_pPreview->settingsFile()), reason),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

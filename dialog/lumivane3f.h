// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QLabel;
class QtLumivane;

// The settings dialog: a live preview under the credits, three colour
// buttons, the frame-rate slider, Cancel and OK. OK writes the settings file.
class Lumivane3F : public QDialog
{
    Q_OBJECT

public:
    explicit Lumivane3F(QWidget *parent = nullptr);

    QtLumivane *preview() const { return _pPreview; }

private slots:
    void slotColor1(const QColor &_cColor);
    void slotColor2(const QColor &_cColor);
    void slotColor3(const QColor &_cColor);
    void slotOk();
    void slotSlider(const int &_iValue);

private:
    void buildCredits();
    void showSaveFailure(const QString &_sReason);

    QLabel *_pLabelFps;
    QtLumivane *_pPreview;
};

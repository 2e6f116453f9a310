// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

class SettingsFile;

// What the effect shows: three palette colours, the frame rate and whether
// the statistics overlay is on. The colours and the rate come from the
// settings file, where the dialog saves them; the options of saver and
// preview override them for one run. The overlay is never saved.
class Settings
{
public:
    static constexpr int DefaultFps = 25;
    // The rates the dialog offers and the options take.
    static constexpr int MinimumRate = 10;
    static constexpr int MaximumRate = 100;
    static constexpr int ColorCount = 3;

    // Values that replace the file's for one run: the command-line options
    // of saver and preview, which never save. An invalid colour or a rate of
    // 0 leaves the file's value.
    struct Overrides
    {
        QColor color1;
        QColor color2;
        QColor color3;
        int fps = 0;
        bool text = false;
    };

    QColor color(int index) const { return _cColors[index]; }
    void setColor(int index, const QColor &_cColor) { _cColors[index] = _cColor; }
    int fps() const { return _iFps; }
    void setFps(int _iValue) { _iFps = _iValue; }
    bool text() const { return _bText; }

    // The file's colours and rate over the defaults. No file, or one that
    // cannot be used, keeps the defaults; a file that is there but could not
    // be read is remembered, and nothing is then saved over it.
    void load(const SettingsFile &file);
    // Why the file could not be read at the last load; empty when it could.
    QString readProblem() const { return _sReadProblem; }
    void apply(const Overrides &overrides);
    // Returns whether the file was really written; on failure the old file
    // stays as it was and errorText (if given) says why.
    bool save(const SettingsFile &file, QString *errorText = nullptr) const;

private:
    QColor _cColors[ColorCount] = { Qt::black, Qt::blue, Qt::white };
    int _iFps = DefaultFps;
    bool _bText = false;
    // Why the settings file could not be read when loaded; empty otherwise.
    QString _sReadProblem;
    // For each colour whose text in the file named no colour: the default
    // shown instead (else invalid). The text stays in the file while the
    // colour is unchanged.
    QColor _cUnreadColors[ColorCount];
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QMap>
#include <QString>

#include <array>

class SettingsFile;

// What the settings file holds and the effect shows: three palette colours
// and the frame rate. The dialog saves them; the options of saver and
// preview override them for one run.
class Settings
{
public:
    static constexpr int DefaultFps = 25;
    // The rates the dialog offers and the options take.
    static constexpr int MinimumRate = 10;
    static constexpr int MaximumRate = 100;
    static constexpr int ColorCount = 3;
    using Colors = std::array<QColor, ColorCount>;

    // Values that replace the file's for one run: the command-line options
    // of saver and preview, which never save. An invalid colour or a rate of
    // 0 leaves the file's value. text turns the statistics overlay on.
    struct Overrides
    {
        Colors colors;
        int fps = 0;
        bool text = false;
    };

    // How a save ended.
    enum class SaveResult {
        Saved,
        // Saved, but another program had changed a value of the file that
        // the user changed too since the settings were loaded: the user's
        // value replaced it. errorText says which.
        SavedOverChange,
        Failed,
        // Not saved: the file is not a settings file, only NUL bytes, as a
        // crash may leave it; replaceDamaged() can put the settings in its
        // place and keep its bytes beside it.
        FailedDamaged,
    };

    QColor color(int index) const { return _cColors[index]; }
    void setColor(int index, const QColor &_cColor) { _cColors[index] = _cColor; }
    int fps() const { return _iFps; }
    void setFps(int _iValue) { _iFps = _iValue; }

    // The file's colours and rate over the defaults. No file, or one that
    // cannot be used, keeps the defaults; a file that is there but could not
    // be read is remembered (readProblem()), and nothing is then saved over
    // it.
    void load(const SettingsFile &file);
    void apply(const Overrides &overrides);
    // Why the file could not be read when loaded; empty when it could (or
    // there was none).
    QString readProblem() const { return _sReadProblem; }
    // Writes the values changed since load() into the file as it is now; a
    // value left unchanged keeps what the file now says, and is written
    // only where the file has none. On failure the old file stays as it was.
    // errorText (if given) says why, or which values another program had
    // changed meanwhile.
    // After a save, the values saved are the ones later saves compare with.
    SaveResult save(const SettingsFile &file, QString *errorText = nullptr);
    // After FailedDamaged: the damaged file's bytes moved beside it and the
    // settings written in its place.
    bool replaceDamaged(const SettingsFile &file, QString *errorText = nullptr) const;

private:
    // The values as the file holds them: each one's text, null where the
    // file has none.
    struct Stored
    {
        QString colors[ColorCount];
        QString fps;
    };
    static Stored storedIn(const QMap<QString, QString> &values);

    Colors _cColors = { { Qt::black, Qt::blue, Qt::white } };
    int _iFps = DefaultFps;
    // The values as loaded (then shown), and the file's text of each:
    // what save() compares with to tell the user's changes and another
    // program's.
    Colors _cLoadedColors = _cColors;
    int _iLoadedFps = DefaultFps;
    Stored _loaded;
    QString _sReadProblem;
};

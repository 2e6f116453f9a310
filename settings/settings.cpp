// SPDX-License-Identifier: MIT
#include "settings.h"

#include "colorname.h"
#include "settingsfile.h"

namespace {

const char *const kColorKeys[Settings::ColorCount] = { "Color1", "Color2", "Color3" };
const char *const kFpsKey = "Fps";

} // namespace

void Settings::load(const SettingsFile &file)
{
    SettingsFile::Values values;
    QString problem;
    bool unreadable = false;
    // Anything but a file that could not be read is checked again on saving.
    if (!file.read(&values, &problem, &unreadable)) {
        if (unreadable)
            _sReadProblem = problem;
        return;
    }
    for (int i = 0; i < ColorCount; ++i) {
        const QString key = IniText::lookupKey(QLatin1String(kColorKeys[i]));
        const QColor color = ColorName::parse(values.value(key));
        // A text that names no colour keeps the default on screen, and is
        // left in the file as its writer wrote it unless the colour changes.
        if (color.isValid())
            _cColors[i] = color;
        else if (values.contains(key))
            _cUnreadColors[i] = _cColors[i];
    }
    const int fps = values.value(IniText::lookupKey(QLatin1String(kFpsKey))).toInt();
    // Missing, not a number, zero or negative: no usable rate.
    _iFps = fps >= 1 ? fps : DefaultFps;
}

void Settings::apply(const Overrides &overrides)
{
    const QColor colors[] = { overrides.color1, overrides.color2, overrides.color3 };
    for (int i = 0; i < ColorCount; ++i) {
        if (colors[i].isValid())
            _cColors[i] = colors[i];
    }
    if (overrides.fps >= 1)
        _iFps = overrides.fps;
    if (overrides.text)
        _bText = true;
}

bool Settings::save(const SettingsFile &file, QString *errorText) const
{
    // What was shown instead of a file that could not be read must not
    // replace the file's own settings.
    if (!_sReadProblem.isEmpty()) {
        if (errorText)
            *errorText = SettingsFile::notReadText(_sReadProblem);
        return false;
    }
    SettingsFile::Entries entries;
    for (int i = 0; i < ColorCount; ++i) {
        if (!_cUnreadColors[i].isValid() || _cColors[i] != _cUnreadColors[i])
            entries.append({ QLatin1String(kColorKeys[i]), _cColors[i].name() });
    }
    entries.append({ QLatin1String(kFpsKey), QString::number(_iFps) });
    return file.write(entries, errorText);
}

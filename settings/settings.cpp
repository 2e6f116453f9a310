// SPDX-License-Identifier: MIT
#include "settings.h"

#include "colorname.h"
#include "settingsfile.h"

#include <QCoreApplication>

namespace {

const char *const kColorKeys[Settings::ColorCount] = { "Color1", "Color2", "Color3" };
const char *const kFpsKey = "Fps";

QString tr(const char *text)
{
    return QCoreApplication::translate("Settings", text);
}

} // namespace

Settings::Stored Settings::storedIn(const SettingsFile::Values &values)
{
    Stored stored;
    for (int i = 0; i < ColorCount; ++i)
        stored.colors[i] = SettingsFile::valueOf(values, QLatin1String(kColorKeys[i]));
    stored.fps = SettingsFile::valueOf(values, QLatin1String(kFpsKey));
    return stored;
}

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
    _loaded = storedIn(values);
    for (int i = 0; i < ColorCount; ++i) {
        // A text that names no colour keeps the default on screen, and stays
        // in the file as its writer wrote it unless the user changes the colour.
        const QColor color = ColorName::parse(_loaded.colors[i]);
        if (color.isValid())
            _cColors[i] = color;
    }
    const int fps = _loaded.fps.toInt();
    // Missing, not a number, zero or negative: no usable rate.
    _iFps = fps >= 1 ? fps : DefaultFps;
    _cLoadedColors = _cColors;
    _iLoadedFps = _iFps;
}

void Settings::apply(const Overrides &overrides)
{
    for (int i = 0; i < ColorCount; ++i) {
        if (overrides.colors[i].isValid())
            _cColors[i] = overrides.colors[i];
    }
    if (overrides.fps >= 1)
        _iFps = overrides.fps;
}

Settings::SaveResult Settings::save(const SettingsFile &file, QString *errorText)
{
    // What was shown instead of a file that could not be read must not
    // replace the file's own settings.
    if (!_sReadProblem.isEmpty()) {
        if (errorText)
            *errorText = SettingsFile::notReadText(_sReadProblem);
        return SaveResult::Failed;
    }
    QStringList overwritten;
    Stored saved; // what the file holds once the save is done
    // Each value goes in where the user changed it or the file has none; one
    // the user left keeps what the file says now, another program's change
    // included. Where both changed a value, the user's wins and is reported.
    const auto entriesFor = [&](const SettingsFile::Values &values) {
        const Stored now = storedIn(values);
        SettingsFile::Entries entries;
        overwritten.clear();
        const auto put = [&](const char *key, bool changed, const QString &was, const QString &is,
                             const QString &value, QString *result) {
            if (changed && is != was && !is.isNull() && is != value)
                overwritten.append(QLatin1String(key));
            const bool written = changed || is.isNull();
            if (written)
                entries.append({ QLatin1String(key), value });
            *result = written ? value : is;
        };
        for (int i = 0; i < ColorCount; ++i)
            put(kColorKeys[i], _cColors[i] != _cLoadedColors[i], _loaded.colors[i], now.colors[i], _cColors[i].name(),
                &saved.colors[i]);
        put(kFpsKey, _iFps != _iLoadedFps, _loaded.fps, now.fps, QString::number(_iFps), &saved.fps);
        return entries;
    };
    bool damaged = false;
    if (!file.write(entriesFor, errorText, &damaged))
        return damaged ? SaveResult::FailedDamaged : SaveResult::Failed;
    // What was saved is what the next save compares with.
    _loaded = saved;
    _cLoadedColors = _cColors;
    _iLoadedFps = _iFps;
    if (overwritten.isEmpty())
        return SaveResult::Saved;
    if (errorText)
        *errorText = tr("Another program changed %1 in the file while the settings were open; "
                        "your choice replaced it.").arg(overwritten.join(QLatin1String(", ")));
    return SaveResult::SavedOverChange;
}

bool Settings::replaceDamaged(const SettingsFile &file, QString *errorText) const
{
    SettingsFile::Entries entries;
    for (int i = 0; i < ColorCount; ++i)
        entries.append({ QLatin1String(kColorKeys[i]), _cColors[i].name() });
    entries.append({ QLatin1String(kFpsKey), QString::number(_iFps) });
    return file.replaceDamaged(entries, errorText);
}

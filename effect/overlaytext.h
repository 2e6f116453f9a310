// SPDX-License-Identifier: MIT
#pragma once

#include "settings/settings.h"

#include <QPair>
#include <QString>
#include <QVector>

// The text of the effect's statistics overlay, built (and checked) without
// painting.
class OverlayText
{
public:
    // What the statistics overlay shows.
    struct Statistics
    {
        QString sArchitecture;
        QString sIdentifier;
        int iThreadMode = 2;
        int iIdealThreads = 1;
        int iWidth = 0;
        int iHeight = 0;
        int iFps = Settings::DefaultFps;
        int iFrames = 0;
        double dRenderTime = 0.0;
        // The legend of the command keys, shown only where the keys reach
        // the widget.
        bool bKeysLegend = true;
    };
    using Line = QPair<int, QString>; // baseline y, text

    // The lines for these statistics, from the top of the image down.
    static QVector<Line> lines(const Statistics &_statistics);
};

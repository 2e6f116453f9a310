// SPDX-License-Identifier: MIT
#pragma once

#include "effect/rowbands.h"

#include <QtTest>

namespace LumivaneTest {

// CTest runs the widget tests on the offscreen platform; a test program
// started by hand does the same unless QT_QPA_PLATFORM names another, so it
// needs no X server. The build names the platform (the Windows build's
// static Qt has none such and passes its own -platform argument).
inline void useDefaultPlatform()
{
#ifdef LUMIVANE_TEST_PLATFORM
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", LUMIVANE_TEST_PLATFORM);
#endif
}

// What every test program readies before its first test: the platform
// above, and frames that never meet a pool thread ending idle (a slow test
// on a busy machine idles past the toolkit's expiry time between frames).
inline void prepareProcess()
{
    useDefaultPlatform();
    RowBands::keepIdleThreads();
}

} // namespace LumivaneTest

// QTEST_MAIN, readied as above.
#define LUMIVANE_TEST_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        LumivaneTest::prepareProcess(); \
        QTEST_MAIN_IMPL(TestObject) \
    }

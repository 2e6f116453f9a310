// SPDX-License-Identifier: MIT
#pragma once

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

} // namespace LumivaneTest

// QTEST_MAIN on the default platform above.
#define LUMIVANE_TEST_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        LumivaneTest::useDefaultPlatform(); \
        QTEST_MAIN_IMPL(TestObject) \
    }

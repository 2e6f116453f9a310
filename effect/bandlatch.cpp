// SPDX-License-Identifier: MIT
#include "bandlatch.h"

// Keeps the count of unfinished bands under one mutex, and the last band to finish wakes the
// waiting thread.
void BandLatch::arm(int bands)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _iPending = bands;
}

void BandLatch::enter()
{
    std::lock_guard<std::mutex> lock(_mutex);
}

void BandLatch::countDown()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (--_iPending == 0)
        _done.notify_one();
}

void BandLatch::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    // Tested before sleeping, so bands that finished earlier are not waited for.
    _done.wait(lock, [this] { return _iPending <= 0; });
}

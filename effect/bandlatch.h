// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <mutex>

// Hands a frame's row bands to jobs that run on long-lived pool threads and
// lets the GUI thread wait until every band is done.
//
// QThreadPool::waitForDone would do the waiting, but in Qt 5 it also ends
// every thread of the pool, so each frame would start its threads anew. The
// latch keeps the threads: the pool reuses them, and the frame waits here.
// Its standard mutex also orders, for the thread sanitizer as for the
// processor, what the GUI thread prepared before the jobs read it and what
// the jobs wrote before the GUI thread goes on.
class BandLatch
{
public:
    // GUI thread, once the frame's data is ready and before the first job
    // is started: what was written until now is what the jobs will see.
    void arm(int bands);
    // A job, first thing: everything written before arm() is visible.
    void enter();
    // A job, last thing: its band is finished.
    void countDown();
    // GUI thread: returns once every band of the frame has counted down.
    void wait();

private:
    std::mutex _mutex;
    std::condition_variable _done;
    int _iPending = 0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QPair>
#include <QRunnable>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <mutex>

class QThreadPool;

// Renders a frame's rows in horizontal bands on long-lived pool threads,
// the calling (GUI) thread waiting until every band is done. Each job is
// handed over, and so wakes its pool thread, once per frame.
//
// QThreadPool::waitForDone would do the waiting, but in Qt 5 it also ends
// every thread of the pool, so each frame would start its threads anew; the
// frame waits on its own condition instead. Its standard mutex also orders,
// for the thread sanitizer as for the processor, what the calling thread
// prepared before the jobs read it and what the jobs wrote before it goes on.
//
// A job handed to the pool may never run: QThreadPool::tryStart says yes
// even when the thread it creates for the job cannot be started (a process
// limit, no address space for a stack), and the job then waits forever.
// So no band belongs to a job until the job claims it. A band that no job
// has claimed a short while after the jobs were handed over is claimed and
// rendered by the calling thread, and a job that starts late finds nothing
// left to do. A frame is thus always complete and never waits for a job
// that did not start.
class RowBands
{
public:
    // Renders the rows first up to end (exclusive) of the frame at time.
    using Work = std::function<void(int time, int first, int end)>;
    // Hands a job to the pool; false when the pool refused it.
    using Starter = std::function<bool(QRunnable *job)>;
    using Band = QPair<int, int>;

    // One band job. It renders the band of its index when still unclaimed,
    // else any band still unclaimed.
    class Job : public QRunnable
    {
    public:
        explicit Job(RowBands *owner);
        void run() override;

        RowBands *_pOwner;
        int _iIndex = 0;
    };

    // How long the calling thread leaves the bands to the jobs before it
    // renders the unclaimed ones itself: far longer than a thread takes to
    // wake, so that in normal running every band goes to a job.
    static constexpr int StartGraceMilliseconds = 100;

    // jobs band jobs on a pool of their own, whose maximum thread count is
    // the number of jobs.
    RowBands(int jobs, Work work);
    RowBands(const RowBands &) = delete;
    RowBands &operator=(const RowBands &) = delete;

    // Ends the bands: deleted once every job handed to the pool has run,
    // else (a job that never started still holds its pointer) left alive
    // for good, with its pool, whose destruction would wait forever.
    static void retire(RowBands *bands);
    // From now on, for the bands made after it: their pool threads never
    // end while idle (by default one idle for the toolkit's 30 s ends, so
    // a resting saver gives its threads back). For test programs, whose
    // frames must not meet a thread ending: the toolkit's own bookkeeping
    // of ended threads is locked in ways a thread sanitizer cannot see.
    static void keepIdleThreads();

    // Row bands of one split: mode 1 halves the image (over the jobs there
    // are, at most two), mode 2 gives every job a band, mode 0 none.
    static int bandCount(const int &_iMode, const int &_iJobs);
    static QVector<Band> splitBands(const int &_iMode, const int &_iJobs, const int &_iHeight);

    // Splits height rows for the mode; not while a frame renders.
    void split(const int &_iMode, const int &_iHeight);
    QVector<Band> bands() const;
    QThreadPool *pool() const { return _pPool; }
    // Replaces how jobs are handed to the pool (tests: a pool that refuses
    // or loses jobs); the default is QThreadPool::tryStart.
    void setStarter(Starter starter);

    // Renders the frame at time: on the calling thread alone in mode 0,
    // else in the split's bands. Returns once every row is rendered.
    void render(const int &_iTime);
    // How many bands the calling thread rendered because no job had taken
    // them (since construction).
    int bandsTakenOver() const;

private:
    ~RowBands();
    void runJob(Job *job);
    // Whether every band of the frame is claimed and rendered; whether
    // every job handed to the pool has run. The caller holds _mutex.
    bool frameDone() const;
    bool allJobsLeft() const;
    // Takes an unclaimed band of the frame, preferably the given one;
    // -1 when none is left. The caller holds _mutex.
    int claim(int preferred);

    Work _work;
    QThreadPool *_pPool;
    QVector<Job *> _vJobs;
    Starter _starter;
    int _iRows = 0;
    QVector<Band> _vBands;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    // The frame in progress, guarded by _mutex.
    int _iFrameTime = 0;
    QVector<bool> _vClaimed;
    int _iUnclaimed = 0;
    int _iRendering = 0;
    // Jobs handed to the pool, and how many of them began and ended run().
    int _iHanded = 0;
    int _iEntered = 0;
    int _iLeft = 0;
    int _iTakenOver = 0;
};

// SPDX-License-Identifier: MIT
#include "rowbands.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

// Said once for the whole process, however many frames or widgets lose a
// thread: the frames stay right, only slower.
bool s_bTakeOverSaid = false;
// Whether bands made from now on keep their idle pool threads.
std::atomic<bool> s_bKeepIdleThreads { false };

// How long retire waits for jobs handed to the pool to run. A job that has
// not begun by then after its frame was finished without it never will.
constexpr std::chrono::milliseconds RetireWait(500);

} // namespace

RowBands::Job::Job(RowBands *owner)
    : _pOwner(owner)
{
    setAutoDelete(false);
}

void RowBands::Job::run()
{
    _pOwner->runJob(this);
}

RowBands::RowBands(int jobs, Work work)
    : _work(std::move(work))
    , _pPool(new QThreadPool)
{
    _vJobs.resize(std::max(0, jobs));
    for (int i = 0; i < _vJobs.size(); ++i) {
        _vJobs[i] = new Job(this);
        _vJobs[i]->_iIndex = i;
    }
    if (s_bKeepIdleThreads)
        _pPool->setExpiryTimeout(-1);
    QThreadPool *pool = _pPool;
    _starter = [pool](QRunnable *job) { return pool->tryStart(job); };
}

RowBands::~RowBands()
{
    // First: its destruction waits until every pool thread has left the
    // last run(), which may still be unlocking the mutex below.
    delete _pPool;
    qDeleteAll(_vJobs);
}

void RowBands::retire(RowBands *bands)
{
    if (!bands)
        return;
    bool allRan = false;
    {
        std::unique_lock<std::mutex> lock(bands->_mutex);
        allRan = bands->_changed.wait_for(lock, RetireWait, [bands] { return bands->allJobsLeft(); });
    }
    // A job that never started is still held by a pool thread object that
    // never ran; freeing the job would leave it a dangling pointer, and the
    // pool's destructor would wait for that thread forever.
    if (allRan)
        delete bands;
}

void RowBands::keepIdleThreads()
{
    s_bKeepIdleThreads = true;
}

int RowBands::bandCount(const int &_iMode, const int &_iJobs)
{
    // Mode 1 wants two bands; with a single job that job takes the whole image.
    return _iMode == 1 ? std::min(2, _iJobs) : _iMode == 2 ? _iJobs : 0;
}

QVector<RowBands::Band> RowBands::splitBands(const int &_iMode, const int &_iJobs, const int &_iHeight)
{
    const int count = bandCount(_iMode, _iJobs);
    QVector<Band> bands;
    bands.reserve(count);
    for (int i = 0; i < count; ++i)
        bands.append(qMakePair((i * _iHeight) / count, ((i + 1) * _iHeight) / count));
    return bands;
}

void RowBands::split(const int &_iMode, const int &_iHeight)
{
    _iRows = _iHeight;
    const QVector<Band> bands = splitBands(_iMode, _vJobs.size(), _iHeight);
    std::lock_guard<std::mutex> lock(_mutex);
    _vBands = bands;
    _vClaimed.fill(true, bands.size());
}

QVector<RowBands::Band> RowBands::bands() const
{
    return _vBands;
}

void RowBands::setStarter(Starter starter)
{
    _starter = std::move(starter);
}

int RowBands::bandsTakenOver() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _iTakenOver;
}

void RowBands::render(const int &_iTime)
{
    const int count = _vBands.size();
    if (count == 0) {
        _work(_iTime, 0, _iRows);
        return;
    }
    {
        // Everything the caller prepared for the frame is published here.
        std::lock_guard<std::mutex> lock(_mutex);
        _iFrameTime = _iTime;
        _vClaimed.fill(false);
        _iUnclaimed = count;
        // Counted before they are handed over: a job may run at once.
        _iHanded += count;
    }
    int refused = 0;
    for (int i = 0; i < count; ++i)
        refused += _starter(_vJobs[i]) ? 0 : 1;
    std::unique_lock<std::mutex> lock(_mutex);
    _iHanded -= refused;
    // One wait for the whole frame, which the last job to finish ends: a
    // job that finishes earlier, or claims a band, wakes no one.
    if (refused < count)
        _changed.wait_for(lock, std::chrono::milliseconds(StartGraceMilliseconds), [this] { return frameDone(); });
    bool tookOver = false;
    for (int band = claim(count - 1); band >= 0; band = claim(count - 1)) {
        tookOver = true;
        ++_iTakenOver;
        lock.unlock();
        _work(_iTime, _vBands[band].first, _vBands[band].second);
        lock.lock();
        --_iRendering;
    }
    // What is left was claimed by jobs that run: they finish.
    _changed.wait(lock, [this] { return _iRendering == 0; });
    if (tookOver && !s_bTakeOverSaid) {
        s_bTakeOverSaid = true;
        std::fprintf(stderr, "Lumivane: a rendering thread could not be started; the main thread renders its rows\n");
    }
}

bool RowBands::frameDone() const
{
    return _iUnclaimed == 0 && _iRendering == 0;
}

bool RowBands::allJobsLeft() const
{
    return _iEntered == _iHanded && _iLeft == _iEntered;
}

int RowBands::claim(int preferred)
{
    if (_iUnclaimed == 0)
        return -1;
    int band = preferred;
    if (band < 0 || band >= _vClaimed.size() || _vClaimed[band]) {
        band = int(std::find(_vClaimed.cbegin(), _vClaimed.cend(), false) - _vClaimed.cbegin());
        if (band >= _vClaimed.size())
            return -1;
    }
    _vClaimed[band] = true;
    --_iUnclaimed;
    ++_iRendering;
    return band;
}

void RowBands::runJob(Job *job)
{
    std::unique_lock<std::mutex> lock(_mutex);
    ++_iEntered;
    // A job that starts late, after its frame was finished without it,
    // finds every band claimed (or helps with the frame now rendering).
    for (int band = claim(job->_iIndex); band >= 0; band = claim(job->_iIndex)) {
        const int time = _iFrameTime;
        lock.unlock();
        _work(time, _vBands[band].first, _vBands[band].second);
        lock.lock();
        --_iRendering;
    }
    ++_iLeft;
    // Only the end of a frame, or of the last job, wakes a waiting thread,
    // and only once the mutex is free: a thread woken while it is held
    // would only wait for it again. The pool's destruction waits until
    // this run() has returned, so the condition outlives the call.
    const bool tell = frameDone() || allJobsLeft();
    lock.unlock();
    if (tell)
        _changed.notify_all();
}

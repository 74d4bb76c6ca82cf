/*
 * Provides two work queues with the same async entry point. ThreadPoolQueue runs queued closures
 * in FIFO order on a fixed set of worker threads. ManualQueue only stores closures until a caller
 * runs them with runNext, runLast or drain. Both guard their deque with a mutex and run each
 * closure after releasing it, so work may queue more work without deadlocking.
 */
#include "platform/background_queue.h"

namespace quillop {

ThreadPoolQueue::ThreadPoolQueue(unsigned threads) {
    // A thread count of zero still starts one worker.
    for (unsigned i = 0; i < std::max(1u, threads); ++i) {
        threads_.emplace_back([this] { workerLoop(); });
    }
}

ThreadPoolQueue::~ThreadPoolQueue() {
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the lock so that no worker misses it between its check and its
        // wait.
        stopping_ = true;
    }
    wake_.notify_all();
    // Workers exit only once the queue is empty, so the destructor blocks until all queued work
    // has run.
    for (auto& thread : threads_) thread.join();
}

void ThreadPoolQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void ThreadPoolQueue::workerLoop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            // The queue is empty here only when stopping, so any work left over still runs before
            // a worker exits.
            if (work_.empty()) return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}

void ManualQueue::async(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
}

std::size_t ManualQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return work_.size();
}

bool ManualQueue::runNext() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (work_.empty()) return false;
        work = std::move(work_.front());
        work_.pop_front();
    }
    work();
    return true;
}

// Runs the newest item instead of the oldest.
bool ManualQueue::runLast() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (work_.empty()) return false;
        work = std::move(work_.back());
        work_.pop_back();
    }
    work();
    return true;
}

std::size_t ManualQueue::drain() {
    std::size_t count = 0;
    while (runNext()) ++count;
    return count;
}

}  // namespace quillop

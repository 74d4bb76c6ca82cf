/*
 * Runs blocks on Qt's event loop. Every block goes through one hidden QObject owned by the run
 * loop, so queued calls and timers run on that object's thread and stop once it is destroyed. Time
 * comes from one process-wide monotonic clock.
 */
#include "platform/qt/qt_run_loop.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace quillop {

namespace {

int milliseconds(Seconds seconds) {
    // Negative durations clamp to zero and seconds round to the nearest millisecond: 0.0004 s
    // becomes 0 and 1.2345 s becomes 1235 ms.
    return static_cast<int>(std::lround(std::max<Seconds>(seconds, 0) * 1000));
}

class QtTimer final : public Timer {
  public:
    QtTimer(QObject* context, Seconds interval, std::function<void()> block) {
        timer_ = new QTimer(context);
        timer_->setInterval(milliseconds(interval));
        // The timer itself is the connection's context, so the block is disconnected when the
        // timer is deleted.
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(block));
        timer_->start();
    }
    ~QtTimer() override { invalidate(); }

    void invalidate() override {
        if (!timer_) return;
        timer_->stop();
        // deleteLater lets invalidate be called from inside the timer's own timeout block.
        timer_->deleteLater();
        timer_.clear();
    }
    bool isValid() const override { return !timer_.isNull(); }

  private:
    QPointer<QTimer> timer_;
};

const QElapsedTimer& monotonicClock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}

}  // namespace

QtRunLoop::QtRunLoop()
    : context_(std::make_unique<QObject>()), mainThread_(std::this_thread::get_id()) {
    // Starts the shared clock now, so now() measures from construction rather than from its first
    // call.
    monotonicClock();
}

QtRunLoop::~QtRunLoop() = default;

void QtRunLoop::post(std::function<void()> block) {
    QMetaObject::invokeMethod(context_.get(), std::move(block), Qt::QueuedConnection);
}

void QtRunLoop::postAfter(Seconds delay, std::function<void()> block) {
    QObject* context = context_.get();
    const int ms = milliseconds(delay);
    // Timers belong to the main thread, so one started elsewhere is started from a posted block.
    QMetaObject::invokeMethod(
        context,
        [context, ms, block = std::move(block)]() mutable {
            QTimer::singleShot(ms, context, std::move(block));
        },
        Qt::QueuedConnection);
}

std::shared_ptr<Timer> QtRunLoop::scheduleRepeating(Seconds interval, std::function<void()> block) {
    return std::make_shared<QtTimer>(context_.get(), interval, std::move(block));
}

Seconds QtRunLoop::now() const { return monotonicClock().nsecsElapsed() / 1e9; }

bool QtRunLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

}  // namespace quillop

#pragma once

#include <memory>
#include <thread>

#include "platform/run_loop.h"

class QObject;

namespace quillop {

// The main run loop on Qt's event loop. Create it on the thread that runs QApplication::exec.
class QtRunLoop final : public RunLoop {
  public:
    QtRunLoop();
    ~QtRunLoop() override;

    void post(std::function<void()> block) override;
    void postAfter(Seconds delay, std::function<void()> block) override;
    std::shared_ptr<Timer> scheduleRepeating(Seconds interval,
                                             std::function<void()> block) override;
    Seconds now() const override;
    bool isMainThread() const override;

  private:
    std::unique_ptr<QObject> context_;
    std::thread::id mainThread_;
};

}  // namespace quillop

#pragma once

#include <cstddef>
#include <memory>

#include "picker/main_view.h"

namespace quillop {

class RunLoop;

// What the first picker of a process does for the first time, done ahead on the main thread in
// short steps: the style sheets parsed, then a picker view built, painted into an image and
// dropped. Once a process has done these, Qt's style, layout and font caches are filled and the
// code and data they touch are in memory, and the first real picker opens as fast as any later
// one. The view shows no emoji: drawing one not drawn ahead would hold the main thread. Main
// thread only.
class PickerWarmUp {
  public:
    explicit PickerWarmUp(PickerServices services);
    ~PickerWarmUp();
    PickerWarmUp(const PickerWarmUp&) = delete;
    PickerWarmUp& operator=(const PickerWarmUp&) = delete;

    // Runs the next step; false when every step has run.
    bool runStep();
    // Runs the steps of `warmUp` on `runLoop`, `delay` seconds from now, each in a block of its
    // own posted once the one before has run, so that whatever else waits runs in between.
    static void start(RunLoop& runLoop, double delay, std::shared_ptr<PickerWarmUp> warmUp);

  private:
    static void runSteps(RunLoop& runLoop, const std::shared_ptr<PickerWarmUp>& warmUp);

    PickerServices services_;
    std::size_t done_ = 0;
    std::unique_ptr<MainView> view_;
};

}  // namespace quillop

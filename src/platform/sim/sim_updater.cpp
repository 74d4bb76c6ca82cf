/*
 * Every controller shares the updater's State through a shared_ptr, so the flag and checks a
 * controller changes are what the updater reports, and controllers stay usable after the updater
 * is gone.
 */
#include "platform/sim/sim_updater.h"

namespace quillop {

class SimUpdater::Controller final : public UpdaterController {
  public:
    explicit Controller(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool automaticallyChecksForUpdates() const override { return state_->automatic; }
    void setAutomaticallyChecksForUpdates(bool value) override { state_->automatic = value; }
    void checkForUpdates() override { ++state_->checks; }

  private:
    std::shared_ptr<State> state_;
};

std::unique_ptr<UpdaterController> SimUpdater::makeStandardController() {
    ++state_->made;
    return std::make_unique<Controller>(state_);
}

}  // namespace quillop

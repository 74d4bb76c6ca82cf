#pragma once

#include <memory>

#include "platform/updater.h"

namespace quillop {

// The update facility of the simulated desktop: its controllers record the automatic-checks
// flag and the checks asked for; nothing is fetched.
class SimUpdater final : public Updater {
  public:
    std::unique_ptr<UpdaterController> makeStandardController() override;

    int controllersMade() const { return state_->made; }
    // The flag of the last controller made; the facility's own default before that.
    bool automaticallyChecks() const { return state_->automatic; }
    int checkCount() const { return state_->checks; }

  private:
    struct State {
        int made = 0;
        bool automatic = true;
        int checks = 0;
    };
    class Controller;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quillop

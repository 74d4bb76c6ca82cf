#pragma once

#include <memory>

namespace quillop {

// The standard controller of the software-update facility, started when created.
class UpdaterController {
  public:
    virtual ~UpdaterController() = default;
    // Whether the facility looks for updates by itself (at most once a day).
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    // Looks for an update now and always shows the user the result.
    virtual void checkForUpdates() = 0;
};

// The software-update facility.
class Updater {
  public:
    virtual ~Updater() = default;
    // A new controller, already started.
    virtual std::unique_ptr<UpdaterController> makeStandardController() = 0;
};

}  // namespace quillop

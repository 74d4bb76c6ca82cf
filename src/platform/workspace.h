#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/image.h"
#include "platform/running_application.h"
#include "platform/subscription.h"
#include "platform/url.h"

namespace quillop {

// The desktop's workspace: running applications, their activation, file icons, addresses.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // The application that receives keyboard input; no value when none is known.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // Calls `observer` on the main thread each time an application becomes active.
    using ActivationObserver = std::function<void(const RunningApplication&)>;
    [[nodiscard]] virtual std::unique_ptr<Subscription> observeActivations(
        ActivationObserver observer) = 0;
    // The icon of the file or bundle at `path`; a generic icon when it has none of its own.
    virtual ImageRef iconForFile(const std::string& path) = 0;
    // Opens `url` with its default handler; false when nothing could open it.
    virtual bool openUrl(const Url& url) = 0;
};

}  // namespace quillop

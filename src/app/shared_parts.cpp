/*
 * Constructs the parts in member order, so each part is made after the ones it is handed. The
 * destructor stops the website timer, the key monitor and the mode before any member is destroyed.
 */
#include "app/shared_parts.h"

#include "activation/picker_view_factory.h"
#include "platform/run_loop.h"

namespace quillop {

SharedParts::SharedParts(const Platform& platform, PickerViewFactory& pickerViews)
    : pickerViews(pickerViews),
      settings(*platform.preferences),
      catalogue(platform, settings),
      mode(platform, settings, pickerViews),
      website(CurrentWebsiteService::create(platform, settings)),
      triggerKeyMonitor(platform, settings, *website, mode),
      enabler(platform, settings, mode) {}

SharedParts::~SharedParts() {
    if (website->timer) website->timer->invalidate();
    triggerKeyMonitor.stop();
    mode.deactivate();
}

}  // namespace quillop

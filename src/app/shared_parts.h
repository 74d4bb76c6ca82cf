#pragma once

#include <memory>

#include "activation/ax_enabler_service.h"
#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"

namespace quillop {

class PickerViewFactory;

// The one instance of each running part of Quillop, made from the installed platform (which
// needs its preferences store). Making them starts nothing; the application delegate's set-up
// does. Main thread only.
struct SharedParts {
    // `pickerViews` makes the picker's content; it must outlive the parts.
    SharedParts(const Platform& platform, PickerViewFactory& pickerViews);
    ~SharedParts();
    SharedParts(const SharedParts&) = delete;
    SharedParts& operator=(const SharedParts&) = delete;

    // What makes the picker's content; may be null.
    PickerViewFactory& pickerViews;
    SettingsKeys settings;
    Catalogue catalogue;
    Mode mode;
    std::shared_ptr<CurrentWebsiteService> website;
    TriggerKeyMonitor triggerKeyMonitor;
    AXEnablerService enabler;
};

}  // namespace quillop

#pragma once

#include <string>

#include "platform/log.h"

namespace quillop {

struct Platform;

// A logger for one of Quillop's services: the main bundle's identifier as subsystem (the
// product name "Quillop" when the main bundle has none) and `category`, the service's type name.
Logger serviceLogger(const Platform& platform, std::string category);

}  // namespace quillop

#pragma once

#include <string>

#include "platform/log.h"

namespace quillop {

struct Platform;

// A logger for one of Quillop's services: the application's bundle identifier as subsystem and
// `category`, the service's type name.
Logger serviceLogger(const Platform& platform, std::string category);

}  // namespace quillop

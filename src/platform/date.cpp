/*
 * Converts the system clock's Unix seconds into seconds since the reference date.
 */
#include "platform/date.h"

#include <chrono>

namespace quillop {

Date Date::now() {
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{unix - timeIntervalBetween1970AndReferenceDate};
}

}  // namespace quillop

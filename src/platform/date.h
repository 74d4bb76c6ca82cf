#pragma once

namespace quillop {

// A moment, as seconds since 2001-01-01 00:00:00 UTC (the platform's reference date).
struct Date {
    double timeIntervalSinceReferenceDate = 0;

    static Date now();
    bool operator==(const Date&) const = default;
};

// Seconds from 1970-01-01 to 2001-01-01.
constexpr double timeIntervalBetween1970AndReferenceDate = 978307200.0;

}  // namespace quillop

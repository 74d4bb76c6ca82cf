/*
 * Compares two property values the way the fuzz targets need after a write-and-read round trip,
 * recursing into arrays and dictionaries.
 */
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/property_value.h"

namespace quillop::fuzz {

// Equality as a value survives being written as XML and read back: a not-a-number real equals
// another one, and dates are kept to the microsecond.
inline bool equivalent(const PropertyValue& a, const PropertyValue& b) {
    // Past this check both sides hold the same alternative, so every dereference of b.as<T>()
    // below is valid.
    if (a.storage.index() != b.storage.index()) return false;
    if (auto x = a.as<double>()) {
        const double y = *b.as<double>();
        return *x == y || (std::isnan(*x) && std::isnan(y));
    }
    if (auto x = a.as<PropertyDate>()) {
        const double d = std::fabs(x->secondsSinceReferenceDate -
                                   b.as<PropertyDate>()->secondsSinceReferenceDate);
        // The allowance is half a microsecond plus a relative part; for example, at 1e9 seconds it
        // is 0.5e-6 + 1e-6 = 1.5e-6 seconds.
        return d <= 0.5e-6 + std::fabs(x->secondsSinceReferenceDate) * 1e-15;
    }
    if (auto x = a.as<PropertyValue::Array>()) {
        const auto& y = *b.as<PropertyValue::Array>();
        if (x->size() != y.size()) return false;
        for (std::size_t i = 0; i < x->size(); ++i) {
            if (!equivalent((*x)[i], y[i])) return false;
        }
        return true;
    }
    if (auto x = a.as<PropertyValue::Dictionary>()) {
        const auto& y = *b.as<PropertyValue::Dictionary>();
        if (x->size() != y.size()) return false;
        // The sizes are equal, so the two dictionaries are walked in step, and their keys must
        // match entry by entry.
        for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j) {
            if (i->first != j->first || !equivalent(i->second, j->second)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace quillop::fuzz

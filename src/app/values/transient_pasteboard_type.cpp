/*
 * Keeps the transient pasteboard type name in a function-local static built on the first call.
 */
#include "app/values/transient_pasteboard_type.h"

namespace quillop {

const std::string& transientPasteboardType() {
    static const std::string type = "org.nspasteboard.TransientType";
    return type;
}

}  // namespace quillop

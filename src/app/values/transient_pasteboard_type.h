#pragma once

#include <string>

namespace quillop {

// The pasteboard type that tells clipboard managers to skip contents that only pass through:
// "org.nspasteboard.TransientType". Declared beside every text Quillop pastes or puts back.
const std::string& transientPasteboardType();

}  // namespace quillop

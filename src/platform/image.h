#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace quillop {

// An image the platform hands out (a file icon, a symbol). Compared as objects: two handles are
// equal only when they are the same image object.
struct Image {
    std::filesystem::path file;  // a picture file to draw; empty for a generic icon
    std::string symbolName;      // a named system symbol, when there is no file
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace quillop

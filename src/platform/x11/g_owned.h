#pragma once

#include <glib-object.h>

#include <memory>

namespace quillop {

// A GObject reference owned by C++: unreferenced when it goes.
template <class T>
struct GObjectUnref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GOwned = std::unique_ptr<T, GObjectUnref<T>>;

}  // namespace quillop

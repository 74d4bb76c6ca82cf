#pragma once

#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillop {

// Texts and lists copied into a few large blocks, where they stay unchanged until the arena
// goes: the catalogue's thousands of small texts cost a handful of allocations, and a view into
// the arena is valid exactly as long as the arena.
class TextArena {
  public:
    // `firstBlockBytes` sizes the first block; later ones grow from it.
    explicit TextArena(std::size_t firstBlockBytes = 4096) : memory_(firstBlockBytes) {}
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    std::string_view copy(std::string_view text) {
        if (text.empty()) return {};
        auto* bytes = static_cast<char*>(memory_.allocate(text.size(), 1));
        std::memcpy(bytes, text.data(), text.size());
        return {bytes, text.size()};
    }

    // Room for `count` items, to be filled before anything reads them.
    template <class T>
    std::span<T> allocate(std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        if (count == 0) return {};
        return {static_cast<T*>(memory_.allocate(count * sizeof(T), alignof(T))), count};
    }

    template <class T>
    std::span<const T> copy(std::span<const T> items) {
        const std::span<T> copied = allocate<T>(items.size());
        if (!items.empty()) std::memcpy(copied.data(), items.data(), items.size_bytes());
        return copied;
    }

    template <class T>
    std::span<const T> copy(const std::vector<T>& items) {
        return copy(std::span<const T>(items));
    }

  private:
    std::pmr::monotonic_buffer_resource memory_;
};

}  // namespace quillop

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillop {

// Emoji::normalize for one locale, decided once: removes " ", "_", ":" and ",", then folds case
// and removes diacritics (canonical decomposition without its non-spacing marks). No result holds
// any of the four removed characters, so they can separate normalised texts.
class SearchNormalizer {
  public:
    // ICU's default locale, taken from the environment.
    SearchNormalizer();
    // A locale identifier such as "tr_TR"; Turkish and Azerbaijani fold "I" to dotless "ı".
    explicit SearchNormalizer(std::string_view localeId);

    std::string normalize(std::string_view text) const;
    // Whether normalising `text` certainly gives more than `length` bytes, told in one pass
    // without normalising.
    bool exceeds(std::string_view text, std::size_t length) const;
    // Appends the normalised `text` to `out`.
    void append(std::string_view text, std::string& out) const;

  private:
    bool turkic_ = false;
};

}  // namespace quillop

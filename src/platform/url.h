#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quillop {

// An address (the platform's URL), parsed by a standards-following URL parser.
class Url {
  public:
    // No value when `text` is not an absolute address with a scheme.
    static std::optional<Url> parse(const std::string& text);
    static Url fromFilePath(const std::string& path);

    // The host, without brackets for IPv6, lower-cased and with international names in their
    // ASCII ("xn--") form, as the URL standard normalises it; no value when the address has none.
    std::optional<std::string> host() const;
    std::string scheme() const;
    // The path of a file address.
    std::string path() const;
    bool isFileUrl() const;
    // The address as text.
    const std::string& absoluteString() const { return text_; }

    bool operator==(const Url& other) const { return text_ == other.text_; }

  private:
    explicit Url(std::string text);
    std::string text_;
};

}  // namespace quillop

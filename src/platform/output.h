#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillop {

// Where the lines that Quillop prints on standard output go.
class Output {
  public:
    virtual ~Output() = default;
    // Writes `text` followed by a newline. Safe from any thread.
    virtual void line(std::string_view text) = 0;
};

class StandardOutput final : public Output {
  public:
    void line(std::string_view text) override;

  private:
    std::mutex mutex_;
};

// Keeps the lines for tests to read.
class CapturingOutput final : public Output {
  public:
    void line(std::string_view text) override;
    std::vector<std::string> lines() const;
    // Returns the lines written so far and forgets them.
    std::vector<std::string> take();

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace quillop

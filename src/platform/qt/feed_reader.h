#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quillop {

// Reads the body of one web address at a time with Qt Network, on a thread of its own. Qt sets
// a request up on the thread that makes it: the first one loads the TLS back end, and every one
// asks the system's proxy configuration (libproxy, which may read desktop settings or look for
// a "wpad" host), which takes from a fraction of a second to many seconds without network. On
// the main thread that would hold up key handling and window events, among them the activation
// of a window just shown, which then comes after the user has moved on. The creating thread
// must run a Qt event loop.
class FeedReader {
  public:
    struct Result {
        enum class Status {
            read,      // `body` holds the whole body
            failed,    // `error` says why, in Qt's words
            tooLarge,  // the body is larger than the reader's maximum
        };
        Status status = Status::failed;
        std::string body;
        std::string error;
    };

    // Reads at most `maximumSize` bytes of a body: one more ends the read as too large.
    explicit FeedReader(long long maximumSize);
    // Ends a running read without its answer, and waits for the thread to stop.
    ~FeedReader();
    FeedReader(const FeedReader&) = delete;
    FeedReader& operator=(const FeedReader&) = delete;

    // Starts reading `address`, following redirects that stay as safe. A running read ends
    // first without its answer. `done` runs once, later, from the creating thread's event loop;
    // an address Qt cannot request answers `failed`.
    void read(const std::string& address, std::function<void(const Result&)> done);
    // Ends the running read; its `done` never runs. Does nothing when no read runs.
    void cancel();

  private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace quillop

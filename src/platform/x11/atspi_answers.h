#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct _AtspiAccessible;
struct _AtspiStateSet;
struct _GError;

namespace quillop {

// The answers of AT-SPI applications to the reads Quillop makes, remembered until the main loop
// next turns or new X input has been read, whichever comes first. An activation reads the same
// role, states, extents and text several times over; each read is a request that the
// application answers on its main thread, often still busy with the key that led here, and
// extents cost it a round trip to the X server. Within one stretch of work those reads form one
// picture of the application.
// Only answers are remembered: a failed request, a state set that came back empty (a read that
// went unanswered) and extents the application does not know yet are asked for again.
// Each read mirrors the libatspi call of the same meaning: new references, errors in `error`.
class AtspiAnswers {
  public:
    // `inputCount` changes whenever new input has been read.
    explicit AtspiAnswers(std::function<std::uint64_t()> inputCount);
    ~AtspiAnswers();
    AtspiAnswers(const AtspiAnswers&) = delete;
    AtspiAnswers& operator=(const AtspiAnswers&) = delete;

    int role(_AtspiAccessible* object, _GError** error);
    _AtspiStateSet* states(_AtspiAccessible* object);
    _AtspiAccessible* parent(_AtspiAccessible* object, _GError** error);
    int childCount(_AtspiAccessible* object, _GError** error);
    _AtspiAccessible* child(_AtspiAccessible* object, int index, _GError** error);
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The component's extents on the screen; no value without the component interface (with no
    // error) or when the request failed.
    std::optional<Box> extents(_AtspiAccessible* object, _GError** error);
    // The text interface's whole text; no value without the interface or on failure.
    std::optional<std::string> text(_AtspiAccessible* object, _GError** error);
    int selectionCount(_AtspiAccessible* object, _GError** error);
    // The first selection's offsets, start and end as the application gives them.
    std::optional<std::pair<int, int>> firstSelection(_AtspiAccessible* object, _GError** error);
    int caretOffset(_AtspiAccessible* object, _GError** error);
    std::optional<Box> characterExtents(_AtspiAccessible* object, int offset, _GError** error);

    // Forgets every answer, as the next turn of the main loop does.
    void forget();

  private:
    struct Entry;
    Entry& entry(_AtspiAccessible* object);

    std::function<std::uint64_t()> inputCount_;
    std::uint64_t countSeen_ = 0;
    std::unordered_map<_AtspiAccessible*, std::unique_ptr<Entry>> entries_;
    // Queued forgetting goes with this object when the answers do.
    QObject turns_;
    bool forgetQueued_ = false;
};

}  // namespace quillop

/*
 * Remembers AT-SPI answers per accessible object in Entry records, each field filled on its first
 * successful read. Every read goes through entry(). entry() clears all answers when the input
 * counter has moved. With a Qt application it also queues one forget() on turns_, so the answers
 * last until the event loop next runs; without one, it clears them on every read. Each read
 * returns the remembered value or asks libatspi, and keeps only answers that carry meaning. Reads
 * that return objects hand out a new reference while the entry keeps its own.
 */
#include "platform/x11/atspi_answers.h"

#include <atspi/atspi.h>

#include <QCoreApplication>

#include "platform/x11/atspi_extents.h"
#include "platform/x11/g_owned.h"

namespace quillop {

namespace {

// Gives the caller a reference of its own; an empty GOwned yields null and takes no reference.
template <class T>
T* newReference(const GOwned<T>& object) {
    return object ? static_cast<T*>(g_object_ref(object.get())) : nullptr;
}

AtspiAnswers::Box boxOf(const AtspiRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Applies the rule of knownExtents, so extents that are not yet known are still returned to the
// caller but are not remembered.
bool isKnown(const AtspiAnswers::Box& box) {
    return knownExtents(box.x, box.y, box.width, box.height).has_value();
}

}  // namespace

// Each optional stays empty until that read succeeds; children and characterExtents are keyed by
// child index and character offset.
struct AtspiAnswers::Entry {
    GOwned<AtspiAccessible> object;  // keeps the key's address its own while it is remembered
    std::optional<AtspiRole> role;
    GOwned<AtspiStateSet> states;
    std::optional<GOwned<AtspiAccessible>> parent;
    std::optional<int> childCount;
    std::map<int, GOwned<AtspiAccessible>> children;
    std::optional<Box> extents;
    std::optional<std::string> text;
    std::optional<int> selectionCount;
    std::optional<std::pair<int, int>> firstSelection;
    std::optional<int> caretOffset;
    std::map<int, Box> characterExtents;
};

// A null `inputCount` turns off the input check. Otherwise the current count is taken here, so a
// later read clears the entries only after new input.
AtspiAnswers::AtspiAnswers(std::function<std::uint64_t()> inputCount)
    : inputCount_(std::move(inputCount)) {
    if (inputCount_) countSeen_ = inputCount_();
}

AtspiAnswers::~AtspiAnswers() = default;

void AtspiAnswers::forget() {
    entries_.clear();
    forgetQueued_ = false;
}

// Runs before every read, so a moved counter or a missing application instance forgets all answers
// before anything is looked up.
AtspiAnswers::Entry& AtspiAnswers::entry(AtspiAccessible* object) {
    if (inputCount_) {
        const std::uint64_t count = inputCount_();
        if (count != countSeen_) {
            entries_.clear();
            countSeen_ = count;
        }
    }
    if (!QCoreApplication::instance()) {
        // Without a main loop to end the stretch of work nothing is kept past the read.
        entries_.clear();
    } else if (!forgetQueued_) {
        // The flag allows only one queued forget() per turn of the loop; forget() resets it, so
        // the next read after that queues again.
        forgetQueued_ = true;
        QMetaObject::invokeMethod(
            &turns_, [this] { forget(); }, Qt::QueuedConnection);
    }
    // Entries are keyed by raw pointer. A new one takes a reference on first sight, and later
    // reads of the same pointer reuse it.
    auto& slot = entries_[object];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->object.reset(static_cast<AtspiAccessible*>(g_object_ref(object)));
    }
    return *slot;
}

// Every read dereferences `error`, so callers must pass a non-null GError** that points to null. A
// role read with an error is returned but not remembered.
int AtspiAnswers::role(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (known.role) return *known.role;
    const AtspiRole role = atspi_accessible_get_role(object, error);
    if (!*error) known.role = role;
    return role;
}

// A null or empty state set goes to the caller as it is and is asked for again next time. A
// remembered set is shared through a new reference.
AtspiStateSet* AtspiAnswers::states(AtspiAccessible* object) {
    Entry& known = entry(object);
    if (!known.states) {
        GOwned<AtspiStateSet> states(atspi_accessible_get_state_set(object));
        if (!states || atspi_state_set_is_empty(states.get())) return states.release();
        known.states = std::move(states);
    }
    return newReference(known.states);
}

// A null parent without an error is remembered too, as an empty GOwned, so a root object keeps
// answering null from memory.
AtspiAccessible* AtspiAnswers::parent(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (!known.parent) {
        GOwned<AtspiAccessible> parent(atspi_accessible_get_parent(object, error));
        if (*error) return nullptr;
        known.parent = std::move(parent);
    }
    return newReference(*known.parent);
}

// Negative counts are returned but not remembered.
int AtspiAnswers::childCount(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (known.childCount) return *known.childCount;
    const int count = atspi_accessible_get_child_count(object, error);
    if (!*error && count >= 0) known.childCount = count;
    return count;
}

// An error or a null child is handed back unremembered. Otherwise the entry keeps the child, and
// the caller gets a second reference.
AtspiAccessible* AtspiAnswers::child(AtspiAccessible* object, int index, GError** error) {
    Entry& known = entry(object);
    if (const auto found = known.children.find(index); found != known.children.end()) {
        return newReference(found->second);
    }
    GOwned<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, index, error));
    if (*error || !child) return child.release();
    return newReference(known.children[index] = std::move(child));
}

// An object without the component interface gives no value and leaves `error` untouched. Nothing
// is remembered, so that case is asked again on every read.
std::optional<AtspiAnswers::Box> AtspiAnswers::extents(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (known.extents) return known.extents;
    GOwned<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component) return std::nullopt;
    std::unique_ptr<AtspiRect, decltype(&g_free)> rect(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error), g_free);
    if (*error || !rect) return std::nullopt;
    const Box box = boxOf(*rect);
    if (isKnown(box)) known.extents = box;
    return box;
}

// Offsets 0 to -1 ask for the whole text. A null string without an error is remembered as empty.
// On error the still-empty optional is returned.
std::optional<std::string> AtspiAnswers::text(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (known.text) return known.text;
    GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return std::nullopt;
    gchar* all = atspi_text_get_text(text.get(), 0, -1, error);
    if (!*error) known.text = all ? all : "";
    g_free(all);
    return known.text;
}

// Without the text interface the count is 0, and it is not remembered.
int AtspiAnswers::selectionCount(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (known.selectionCount) return *known.selectionCount;
    GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return 0;
    const int count = atspi_text_get_n_selections(text.get(), error);
    if (!*error) known.selectionCount = count;
    return count;
}

// Only selection 0 is read; its offsets are remembered exactly as the application gives them.
std::optional<std::pair<int, int>> AtspiAnswers::firstSelection(AtspiAccessible* object,
                                                                GError** error) {
    Entry& known = entry(object);
    if (known.firstSelection) return known.firstSelection;
    GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return std::nullopt;
    std::unique_ptr<AtspiRange, decltype(&g_free)> selection(
        atspi_text_get_selection(text.get(), 0, error), g_free);
    if (*error || !selection) return std::nullopt;
    known.firstSelection = std::pair{selection->start_offset, selection->end_offset};
    return known.firstSelection;
}

// Without the text interface the result is -1, with no error set.
int AtspiAnswers::caretOffset(AtspiAccessible* object, GError** error) {
    Entry& known = entry(object);
    if (known.caretOffset) return *known.caretOffset;
    GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return -1;
    const int offset = atspi_text_get_caret_offset(text.get(), error);
    // No caret known yet is asked for again.
    if (!*error && offset >= 0) known.caretOffset = offset;
    return offset;
}

// Each offset is remembered on its own, so reading a new character costs a request while repeated
// offsets do not.
std::optional<AtspiAnswers::Box> AtspiAnswers::characterExtents(AtspiAccessible* object, int offset,
                                                                GError** error) {
    Entry& known = entry(object);
    if (const auto found = known.characterExtents.find(offset);
        found != known.characterExtents.end()) {
        return found->second;
    }
    GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return std::nullopt;
    std::unique_ptr<AtspiRect, decltype(&g_free)> rect(
        atspi_text_get_character_extents(text.get(), offset, ATSPI_COORD_TYPE_SCREEN, error),
        g_free);
    if (*error || !rect) return std::nullopt;
    const Box box = boxOf(*rect);
    if (isKnown(box)) known.characterExtents[offset] = box;
    return box;
}

}  // namespace quillop

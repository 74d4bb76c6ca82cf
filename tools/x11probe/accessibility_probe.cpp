/*
 * Answers questions about a process from its AT-SPI tree. The code finds each desktop child whose
 * process id matches and walks its accessibles depth first. It stops at the first object that a
 * predicate accepts. Every reference taken from AT-SPI is released with g_object_unref once it has
 * been used.
 */
#include "x11probe/accessibility_probe.h"

#include <atspi/atspi.h>

#include <functional>

namespace quillop::x11probe {

namespace {

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    // A missing state set counts as not having the state.
    const bool has = states && atspi_state_set_contains(states, state);
    if (states) g_object_unref(states);
    return has;
}

// Whether an accessible object of process `pid` satisfies `match`, searched depth first from
// its application; the children of an object that matches are not searched.
bool anyAccessible(long pid, const std::function<bool(AtspiAccessible*)>& match) {
    // The static local makes sure atspi_init runs once per process, on the first search.
    static const bool initialised = (atspi_init(), true);
    (void)initialised;
    const std::function<bool(AtspiAccessible*, int)> search = [&](AtspiAccessible* object,
                                                                  int depth) {
        if (match(object)) return true;
        // Below depth 12, objects are still tested but their children are not fetched. Depth 0 is
        // the application, so this bounds the walk at twelve levels beneath it.
        const int count = depth < 12 ? atspi_accessible_get_child_count(object, nullptr) : 0;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
            const bool inside = child && search(child, depth + 1);
            if (child) g_object_unref(child);
            if (inside) return true;
        }
        return false;
    };
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    // Every desktop child with this pid is searched until one of them yields a match.
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application) continue;
        if (atspi_accessible_get_process_id(application, nullptr) == static_cast<guint>(pid)) {
            found = search(application, 0);
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

}  // namespace

bool showsAccessibleFocus(long pid) {
    return anyAccessible(
        pid, [](AtspiAccessible* object) { return hasState(object, ATSPI_STATE_FOCUSED); });
}

bool showsFirstCell(long pid, const std::string& name) {
    return anyAccessible(pid, [&](AtspiAccessible* object) {
        // Only a table that is currently showing counts, and only its cell at row 0, column 0,
        // whose name must equal `name` exactly.
        if (atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_TABLE) return false;
        if (!hasState(object, ATSPI_STATE_SHOWING)) return false;
        AtspiTable* table = atspi_accessible_get_table_iface(object);
        if (!table) return false;
        AtspiAccessible* cell = atspi_table_get_accessible_at(table, 0, 0, nullptr);
        g_object_unref(table);
        if (!cell) return false;
        gchar* cellName = atspi_accessible_get_name(cell, nullptr);
        const bool named = cellName && name == cellName;
        g_free(cellName);
        g_object_unref(cell);
        return named;
    });
}

}  // namespace quillop::x11probe

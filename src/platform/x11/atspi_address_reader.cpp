/*
 * Finds the web address a browser process shows by walking its accessibility tree over a D-Bus
 * connection of its own to the AT-SPI bus. activeTabAddress holds the mutex only while it gets or
 * reopens that connection and maps the pid to the application's bus object, which is cached per
 * pid. The remaining requests run without the lock, on a reference the call holds itself. From the
 * application the code picks the front window, follows its embeds relation to the document and
 * reads that document's URI attribute. The first step that fails is reported as the missing part,
 * and every request is synchronous with a one-second timeout.
 */
#include "platform/x11/atspi_address_reader.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <memory>
#include <utility>
#include <vector>

namespace quillop {

namespace {

constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
// Each request waits at most this long; a browser busy with a page may be slow to answer.
constexpr int callTimeoutMs = 1000;

// Deleter for GVariant replies and child values, so each one is released when its Variant leaves
// scope; a null Variant, which is what a failed call leaves, is skipped.
struct VariantUnref {
    void operator()(GVariant* value) const {
        if (value) g_variant_unref(value);
    }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

using Object = AtspiAddressReader::BusObject;

// Sends one synchronous request and gives a null Variant when the call fails, times out or answers
// with a type other than replyType; the GError is discarded. NO_AUTO_START keeps a request to an
// application name that has gone from starting anything. A floating `parameters` variant is
// consumed by the call.
Variant call(GDBusConnection* connection, const Object& object, const char* interface,
             const char* method, GVariant* parameters, const char* replyType) {
    return Variant(g_dbus_connection_call_sync(
        connection, object.bus.c_str(), object.path.c_str(), interface, method, parameters,
        G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr,
        nullptr));
}

// The objects of an a(so) list.
std::vector<Object> objects(GVariant* list) {
    std::vector<Object> found;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    // The &s and &o formats point into the list's own storage, so each pair is copied into a
    // BusObject while the caller still holds the list.
    const gchar* bus = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "(&s&o)", &bus, &path)) found.push_back({bus, path});
    return found;
}

// A failed or timed-out call gives no children, so an object that cannot be reached looks empty to
// every caller.
std::vector<Object> children(GDBusConnection* connection, const Object& object) {
    const Variant reply =
        call(connection, object, accessibleInterface, "GetChildren", nullptr, "(a(so))");
    if (!reply) return {};
    // Child 0 unwraps the reply tuple down to its a(so) array.
    const Variant list(g_variant_get_child_value(reply.get(), 0));
    return objects(list.get());
}

// GetState answers with a bit set packed into 32-bit words: state n is bit n % 32 of word n / 32,
// so state 40 would be bit 8 of word 1. A failed call, or a word the reply lacks, reads as not
// set.
bool hasState(GDBusConnection* connection, const Object& object, AtspiStateType state) {
    const Variant reply =
        call(connection, object, accessibleInterface, "GetState", nullptr, "(au)");
    if (!reply) return false;
    const Variant words(g_variant_get_child_value(reply.get(), 0));
    const auto index = static_cast<gsize>(state);
    if (index / 32 >= g_variant_n_children(words.get())) return false;
    const Variant word(g_variant_get_child_value(words.get(), index / 32));
    return (g_variant_get_uint32(word.get()) >> (index % 32)) & 1u;
}

// The first ACTIVE child wins, even if it comes after a SHOWING one. Otherwise the first SHOWING
// child seen is returned. If the children cannot be read, or none qualifies, there is no value.
std::optional<Object> frontWindow(GDBusConnection* connection, const Object& application) {
    std::optional<Object> showing;
    for (const auto& window : children(connection, application)) {
        if (hasState(connection, window, ATSPI_STATE_ACTIVE)) return window;
        // Once a SHOWING window is held, later windows are checked only for ACTIVE, which saves a
        // request per window.
        if (!showing && hasState(connection, window, ATSPI_STATE_SHOWING)) showing = window;
    }
    return showing;
}

// The relation set is an array of (type, targets). The first EMBEDS relation that has at least one
// target gives that first target; relations of other types are skipped.
std::optional<Object> embeddedDocument(GDBusConnection* connection, const Object& window) {
    const Variant reply =
        call(connection, window, accessibleInterface, "GetRelationSet", nullptr, "(a(ua(so)))");
    if (!reply) return std::nullopt;
    const Variant relations(g_variant_get_child_value(reply.get(), 0));
    for (gsize i = 0; i < g_variant_n_children(relations.get()); ++i) {
        const Variant relation(g_variant_get_child_value(relations.get(), i));
        const Variant type(g_variant_get_child_value(relation.get(), 0));
        if (g_variant_get_uint32(type.get()) != ATSPI_RELATION_EMBEDS) continue;
        const Variant targets(g_variant_get_child_value(relation.get(), 1));
        auto found = objects(targets.get());
        if (!found.empty()) return std::move(found.front());
    }
    return std::nullopt;
}

}  // namespace

// Releases only this object's reference; a call in progress keeps the connection alive through its
// own reference.
AtspiAddressReader::~AtspiAddressReader() {
    if (connection_) g_object_unref(connection_);
}

// Reuses the connection while it stays open. Once it has closed, the connection is dropped and
// applications_ is cleared, because bus names from the old connection mean nothing on a new one.
// The bus address comes from org.a11y.Bus on the session bus. This must be called with mutex_
// held.
GDBusConnection* AtspiAddressReader::connection() {
    if (connection_ && !g_dbus_connection_is_closed(connection_)) return connection_;
    if (connection_) g_object_unref(connection_);
    connection_ = nullptr;
    applications_.clear();
    // The session bus serves only the GetAddress lookup, and its reference is dropped straight
    // after.
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!session) return nullptr;
    const Variant reply(g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr));
    g_object_unref(session);
    if (!reply) return nullptr;
    const gchar* address = nullptr;
    // The &s format borrows the string from the reply, which stays alive until this function
    // returns, past its use below.
    g_variant_get(reply.get(), "(&s)", &address);
    // MESSAGE_BUS_CONNECTION registers with the bus daemon, so the connection gets a name and can
    // address applications by theirs.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // With exit-on-close turned off, losing the bus does not end the process; the next
    // connection() call sees the connection closed and reconnects.
    if (connection_) g_dbus_connection_set_exit_on_close(connection_, FALSE);
    return connection_;
}

// A cached answer is returned first. Otherwise the bus daemon is asked for the process ID behind
// each application listed under the registry root. Applications whose lookup fails are skipped,
// and the first match is cached. No match is not cached, so the next call scans again.
std::optional<AtspiAddressReader::BusObject> AtspiAddressReader::applicationOf(GDBusConnection* bus,
                                                                               std::int32_t pid) {
    if (const auto known = applications_.find(pid); known != applications_.end()) {
        return known->second;
    }
    for (const auto& application : children(bus, {registryName, rootPath})) {
        const Variant reply(g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", g_variant_new("(s)", application.bus.c_str()),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr));
        if (!reply) continue;
        guint32 applicationPid = 0;
        g_variant_get(reply.get(), "(u)", &applicationPid);
        // The daemon answers with an unsigned 32-bit value, which is compared with `pid` after
        // conversion.
        if (static_cast<std::int32_t>(applicationPid) == pid) {
            return applications_[pid] = application;
        }
    }
    return std::nullopt;
}

AtspiAddressReader::Reading AtspiAddressReader::activeTabAddress(std::int32_t pid) {
    GDBusConnection* bus = nullptr;
    std::optional<Object> application;
    {
        std::lock_guard lock(mutex_);
        bus = connection();
        if (bus) {
            // An extra reference keeps the connection usable if another thread's connection()
            // replaces it after the lock is released; `held` drops that reference on every return.
            g_object_ref(bus);
            application = applicationOf(bus, pid);
        }
    }
    // Without the bus there is no application to ask, so the first step of the chain is the one
    // missing.
    if (!bus) return {std::nullopt, "front window"};
    const std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> held(bus, g_object_unref);
    if (!application) return {std::nullopt, "front window"};
    const auto window = frontWindow(bus, *application);
    if (!window) {
        // A name the application no longer answers on is looked up afresh next time.
        std::lock_guard lock(mutex_);
        // An application that shows no window may have left the bus under that name, so its cached
        // entry is dropped and the registry is scanned on the next call.
        applications_.erase(pid);
        return {std::nullopt, "front window"};
    }
    const auto document = embeddedDocument(bus, *window);
    if (!document) return {std::nullopt, "active tab of front window"};
    const Variant reply = call(bus, *document, "org.a11y.atspi.Document", "GetAttributeValue",
                               g_variant_new("(s)", "URI"), "(s)");
    const gchar* address = nullptr;
    if (reply) g_variant_get(reply.get(), "(&s)", &address);
    // A failed request and an empty value both report a missing URL.
    if (!address || !*address) return {std::nullopt, "URL of active tab of front window"};
    return {std::string(address), {}};
}

}  // namespace quillop

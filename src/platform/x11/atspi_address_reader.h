#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct _GDBusConnection;

namespace quillop {

// Reads the address a browser shows in the active tab of its front window from its AT-SPI
// tree: the front window is the application's active frame (else its first showing one), the
// active tab the web document that frame embeds (AT-SPI's "embeds" relation, which Chromium and
// Gecko set on the tab that is shown), and the address that document's "URI" attribute. It talks
// to the AT-SPI bus over a D-Bus connection of its own, so it is safe from any thread and never
// meets libatspi's state on the main thread. The address is the other program's text, handed on
// unchanged and never interpreted here.
class AtspiAddressReader {
  public:
    AtspiAddressReader() = default;
    ~AtspiAddressReader();
    AtspiAddressReader(const AtspiAddressReader&) = delete;
    AtspiAddressReader& operator=(const AtspiAddressReader&) = delete;

    struct Reading {
        std::optional<std::string> address;
        // Without an address, what could not be read, in the scripting system's words:
        // "front window", "active tab of front window" or "URL of active tab of front window".
        std::string missing;
    };
    // The address in process `pid`'s active tab. Without the AT-SPI bus, or while the process is
    // not on its registry, the front window is missing; an empty "URI" (a page still loading)
    // is a missing URL.
    Reading activeTabAddress(std::int32_t pid);

    // An object on the AT-SPI bus: the bus name of its application and its path.
    struct BusObject {
        std::string bus;
        std::string path;
    };

  private:
    _GDBusConnection* connection();
    std::optional<BusObject> applicationOf(_GDBusConnection* bus, std::int32_t pid);

    std::mutex mutex_;
    _GDBusConnection* connection_ = nullptr;
    std::map<std::int32_t, BusObject> applications_;
};

}  // namespace quillop

/*
 * Keeps an XDG autostart desktop entry for the program. entryText builds its text, registerMainApp
 * writes it through a temporary file in the autostart directory and renames it into place, status
 * reads it back as desktop sessions do, and unregisterMainApp deletes it. A name or path that is
 * not UTF-8 or holds a control character is refused before anything is written.
 */
#include "platform/xdg_login_items.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace quillop {

namespace fs = std::filesystem;

namespace {

bool hasControlCharacter(const std::string& text) {
    // Any byte below space, and DEL, counts, so tabs and newlines are refused too; a newline would
    // end the key's line.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Desktop entries are UTF-8 throughout: shortest forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t lowest = 0;
        char32_t scalar = byte;
        // Continuation bytes, 0xc0, 0xc1 and 0xf5 to 0xff fall to the error branch, since none can
        // start a valid sequence.
        if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4, lowest = 0x10000, scalar = byte & 0x07;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            length = 3, lowest = 0x800, scalar = byte & 0x0f;
        } else if (byte >= 0xc2 && byte <= 0xdf) {
            length = 2, lowest = 0x80, scalar = byte & 0x1f;
        } else if (byte >= 0x80) {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            scalar = (scalar << 6) | (next & 0x3f);
        }
        // Overlong forms show up as a scalar below the length's lowest: E0 80 80 decodes to 0,
        // under 0x800, and is refused.
        if (scalar < lowest || scalar > 0x10ffff || (scalar >= 0xd800 && scalar <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

bool fitsAnEntry(const std::string& text) { return isUtf8(text) && !hasControlCharacter(text); }

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One argument of an Exec line: quoted when it holds a reserved character, with the quoting
// rules' own escapes inside the quotes, then "%" doubled for the field codes.
std::string execArgument(const std::string& argument) {
    // /opt/My App/bin holds a space and comes out as "/opt/My App/bin" in double quotes;
    // /opt/100%/bin has no reserved character and comes out unquoted as /opt/100%%/bin.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    const bool needsQuotes = argument.find_first_of(reserved) != std::string::npos;
    if (needsQuotes) quoted.push_back('"');
    for (char c : argument) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted.push_back('\\');
        if (c == '%') quoted.push_back('%');
        quoted.push_back(c);
    }
    if (needsQuotes) quoted.push_back('"');
    return quoted;
}

// A value of the string type: a backslash is written as two.
std::string escapedValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        // entryText applies this after execArgument, so a backslash written for the quotes is
        // doubled again: \" in the argument reaches the file as \\".
        if (c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

LoginItems::Result failure(const std::string& what, const fs::path& path, int error) {
    return {false,
            what + " \xe2\x80\x9c" + path.string() + "\xe2\x80\x9d: " + std::strerror(error)};
}

}  // namespace

XdgLoginItems::XdgLoginItems(fs::path autostartDirectory, std::string bundleIdentifier,
                             std::string name, fs::path executable)
    : directory_(std::move(autostartDirectory)),
      entryFile_(directory_ / (bundleIdentifier + ".desktop")),
      name_(std::move(name)),
      executable_(std::move(executable)) {}

fs::path XdgLoginItems::defaultAutostartDirectory() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME falls back to HOME; with HOME unset too, the result is the
    // relative path .config/autostart.
    if (configHome && fs::path(configHome).is_absolute()) return fs::path(configHome) / "autostart";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".config" / "autostart";
}

fs::path XdgLoginItems::currentExecutable() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

LoginItems::Result XdgLoginItems::entryText(std::string& text) const {
    const std::string executable = executable_.string();
    // Checked before any text is built, so `text` stays untouched on failure; the empty path
    // currentExecutable gives on error is refused here as not absolute.
    if (!executable_.is_absolute() || !fitsAnEntry(executable))
        return {false, "The program\xe2\x80\x99s path cannot start it from a desktop entry: " +
                           executable};
    if (name_.empty() || !fitsAnEntry(name_))
        return {false, "The program\xe2\x80\x99s name cannot be a desktop entry\xe2\x80\x99s name"};
    text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        escapedValue(name_) +
        "\n"
        "Exec=" +
        escapedValue(execArgument(executable)) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return {};
}

LoginItems::Status XdgLoginItems::status() const {
    std::ifstream in(entryFile_);
    if (!in) return Status::notRegistered;
    // Read as desktop sessions read it: comments and blank lines skipped, blanks around "="
    // ignored, only the first group's keys counted, a later key of the same name winning.
    std::string line;
    int group = 0;
    bool hidden = false;
    bool autostartEnabled = true;
    while (std::getline(in, line)) {
        // Drops the carriage return of a CRLF file, so values such as "true" still compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            ++group;
            // The first group header must be exactly [Desktop Entry]; any other first group means
            // not registered.
            if (group == 1 && text != "[Desktop Entry]") return Status::notRegistered;
            continue;
        }
        const auto equals = text.find('=');
        // A key before the first group makes the file no desktop entry at all.
        if (group == 0) return Status::notRegistered;
        if (group != 1 || equals == std::string::npos) continue;
        const std::string key = trimmed(text.substr(0, equals));
        const std::string value = trimmed(text.substr(equals + 1));
        // Booleans as GLib's key files read them; any other value leaves the default.
        const bool isTrue = value == "true" || value == "1";
        // Values other than true, false, 1 or 0 are skipped, so Hidden=yes leaves hidden false.
        if (!isTrue && value != "false" && value != "0") continue;
        if (key == "Hidden") hidden = isTrue;
        if (key == "X-GNOME-Autostart-enabled") autostartEnabled = isTrue;
    }
    return group > 0 && !hidden && autostartEnabled ? Status::enabled : Status::notRegistered;
}

LoginItems::Result XdgLoginItems::registerMainApp() {
    std::string text;
    if (auto result = entryText(text); !result.ok) return result;

    std::error_code error;
    fs::create_directories(directory_, error);
    if (error)
        return {false, "Could not create \xe2\x80\x9c" + directory_.string() +
                           "\xe2\x80\x9d: " + error.message()};

    // Appended, not `"." + std::string&&`, whose insertion at the front GCC 12 wrongly warns
    // about (-Wrestrict).
    std::string hidden = ".";
    hidden += entryFile_.filename().string();
    hidden += ".XXXXXX";
    std::string temporary = (directory_ / hidden).string();
    // mkstemp replaces the six X's in place, so `temporary` then holds the real name; while it is
    // being written, the file's name starts with a dot and does not end in .desktop.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return failure("Could not write in", directory_, errno);
    const char* data = text.data();
    std::size_t left = text.size();
    int writeError = 0;
    // Loops because write may store fewer bytes than asked; EINTR retries, and any other error
    // stops the loop.
    while (left > 0 && writeError == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno != EINTR) writeError = errno;
        if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // mkstemp creates the file with mode 0600, so it is widened to 0644 before the rename.
    if (writeError == 0 && ::fchmod(fd, 0644) != 0) writeError = errno;
    if (writeError == 0 && ::fsync(fd) != 0) writeError = errno;
    // close runs even after an earlier error, so the descriptor is never kept open; its own error
    // counts only when none came before.
    if (::close(fd) != 0 && writeError == 0) writeError = errno;
    // rename replaces an existing entry in one step, so readers see either the old file or the new
    // one, never a partial one.
    if (writeError == 0 && std::rename(temporary.c_str(), entryFile_.c_str()) != 0)
        writeError = errno;
    if (writeError != 0) {
        ::unlink(temporary.c_str());
        return failure("Could not write", entryFile_, writeError);
    }
    return {};
}

LoginItems::Result XdgLoginItems::unregisterMainApp() {
    // A missing file counts as already unregistered.
    if (::unlink(entryFile_.c_str()) != 0 && errno != ENOENT)
        return failure("Could not remove", entryFile_, errno);
    return {};
}

}  // namespace quillop

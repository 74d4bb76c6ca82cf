/*
 * Reads and writes property-list files through code outside the app, so tests can check its stored
 * files against independent readers. The libplist path parses the file's bytes in memory and
 * converts the node tree to JSON recursively. The Python path runs python3 through a shell, with
 * single-quoted arguments, and takes its standard output as the result. A command that cannot
 * start or exits non-zero gives no value.
 */
#include "independent_readers.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace quillop::testing {

namespace {

// Converts one node and its children; unsigned integers come out signed, and other kinds such as
// data or dates become a marker string instead of stopping the conversion.
nlohmann::json toJson(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return static_cast<std::int64_t>(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_STRING: {
            char* value = nullptr;
            plist_get_string_val(node, &value);
            // The returned string is a heap copy owned here, so it is freed after being copied; a
            // null value reads as empty.
            std::string text = value ? value : "";
            std::free(value);
            return text;
        }
        case PLIST_ARRAY: {
            nlohmann::json array = nlohmann::json::array();
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
                array.push_back(toJson(plist_array_get_item(node, i)));
            }
            return array;
        }
        case PLIST_DICT: {
            nlohmann::json object = nlohmann::json::object();
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &key, &item);
                // A null key ends the dictionary; each key the iterator returns is freed once its
                // item is converted.
                if (!key) break;
                object[key] = toJson(item);
                std::free(key);
            }
            std::free(iter);
            return object;
        }
        default:
            return "<unsupported node>";
    }
}

std::string quoted(const std::string& text) {
    // Wraps text in single quotes for the shell and turns each inner quote into '\'' to close, add
    // an escaped quote and reopen, so it's becomes 'it'\''s'.
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result.push_back(c);
        }
    }
    return result + "'";
}

std::optional<std::string> run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
}

}  // namespace

std::optional<nlohmann::json> readWithLibplist(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    if (!root) return std::nullopt;
    nlohmann::json json = toJson(root);
    plist_free(root);
    return json;
}

bool pythonIsAvailable() {
    // The check runs once per process, and the static keeps its answer for later tests.
    static const bool available = run("python3 -c 'import plistlib' 2>/dev/null").has_value();
    return available;
}

std::optional<nlohmann::json> readWithPython(const std::filesystem::path& file) {
    auto output =
        run("python3 -c 'import json, plistlib, sys; "
            "print(json.dumps(plistlib.load(open(sys.argv[1], \"rb\"))))' " +
            quoted(file.string()) + " 2>/dev/null");
    if (!output) return std::nullopt;
    // Parsing without exceptions gives a discarded JSON value, not an empty optional, when the
    // output is not JSON.
    return nlohmann::json::parse(*output, nullptr, false);
}

bool writeBinaryWithPython(const nlohmann::json& json, const std::filesystem::path& file) {
    return run("python3 -c 'import json, plistlib, sys; plistlib.dump(json.loads(sys.argv[1]), "
               "open(sys.argv[2], \"wb\"), fmt=plistlib.FMT_BINARY)' " +
               quoted(json.dump()) + " " + quoted(file.string()) + " 2>/dev/null")
        .has_value();
}

}  // namespace quillop::testing

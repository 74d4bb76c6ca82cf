#include "platform/property_list.h"

#include <plist/plist.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace quillop {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<PropertyValue> fromNode(plist_t node);

std::optional<PropertyValue> fromArray(plist_t node) {
    PropertyValue::Array array;
    const uint32_t size = plist_array_get_size(node);
    array.reserve(size);
    for (uint32_t i = 0; i < size; ++i) {
        auto element = fromNode(plist_array_get_item(node, i));
        if (!element) return std::nullopt;
        array.push_back(std::move(*element));
    }
    return PropertyValue(std::move(array));
}

std::optional<PropertyValue> fromDictionary(plist_t node) {
    PropertyValue::Dictionary dictionary;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!key) break;
        std::string name(key);
        free(key);
        auto value = fromNode(item);
        if (!value) {
            free(iter);
            return std::nullopt;
        }
        dictionary.emplace(std::move(name), std::move(*value));
    }
    free(iter);
    return PropertyValue(std::move(dictionary));
}

std::optional<PropertyValue> fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PropertyValue(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // libplist keeps negative integers in the same node type, as two's complement.
            return PropertyValue(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PropertyValue(value);
        }
        case PLIST_STRING: {
            char* value = nullptr;
            plist_get_string_val(node, &value);
            std::string text = value ? value : "";
            free(value);
            return PropertyValue(std::move(text));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return PropertyValue(PropertyDate{sec + usec / 1e6});
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            PropertyData data;
            data.bytes.assign(bytes, bytes + length);
            free(bytes);
            return PropertyValue(std::move(data));
        }
        case PLIST_ARRAY:
            return fromArray(node);
        case PLIST_DICT:
            return fromDictionary(node);
        default:
            return std::nullopt;
    }
}

plist_t toNode(const PropertyValue& value) {
    struct Visitor {
        plist_t operator()(bool v) const { return plist_new_bool(v); }
        plist_t operator()(std::int64_t v) const {
            return plist_new_uint(static_cast<uint64_t>(v));
        }
        plist_t operator()(double v) const { return plist_new_real(v); }
        plist_t operator()(const std::string& v) const { return plist_new_string(v.c_str()); }
        plist_t operator()(const PropertyDate& v) const {
            double whole = std::floor(v.secondsSinceReferenceDate);
            return plist_new_date(
                static_cast<int32_t>(whole),
                static_cast<int32_t>((v.secondsSinceReferenceDate - whole) * 1e6));
        }
        plist_t operator()(const PropertyData& v) const {
            return plist_new_data(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size());
        }
        plist_t operator()(const PropertyValue::Array& v) const {
            plist_t array = plist_new_array();
            for (const auto& element : v) plist_array_append_item(array, toNode(element));
            return array;
        }
        plist_t operator()(const PropertyValue::Dictionary& v) const {
            plist_t dictionary = plist_new_dict();
            for (const auto& [key, element] : v) {
                plist_dict_set_item(dictionary, key.c_str(), toNode(element));
            }
            return dictionary;
        }
    };
    return std::visit(Visitor{}, value.storage);
}

}  // namespace

std::optional<PropertyValue> parsePropertyList(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    PlistPtr owner(root);
    return fromNode(root);
}

std::optional<PropertyValue> readPropertyListFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    return parsePropertyList(contents.str());
}

std::string serializePropertyListXml(const PropertyValue& value) {
    PlistPtr root(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string text(xml, length);
    free(xml);
    return text;
}

}  // namespace quillop

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/change_stream.h"
#include "platform/preferences_store.h"

namespace quillop {

// How a value type is stored in the user-defaults database. Specialise for each key type:
//   static PropertyValue encode(const T&);
//   static std::optional<T> decode(const PropertyValue&);  // no value: read the default
template <class T>
struct DefaultsCodec;

template <>
struct DefaultsCodec<bool> {
    static PropertyValue encode(bool value) { return PropertyValue(value); }
    static std::optional<bool> decode(const PropertyValue& value) {
        if (auto b = value.as<bool>()) return *b;
        return std::nullopt;
    }
};

template <>
struct DefaultsCodec<std::string> {
    static PropertyValue encode(const std::string& value) { return PropertyValue(value); }
    static std::optional<std::string> decode(const PropertyValue& value) {
        if (auto s = value.as<std::string>()) return *s;
        return std::nullopt;
    }
};

// An array of strings; any other element makes the whole value unreadable.
inline std::optional<std::vector<std::string>> decodeStringArray(const PropertyValue& value) {
    auto array = value.as<PropertyValue::Array>();
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        auto text = element.as<std::string>();
        if (!text) return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

template <>
struct DefaultsCodec<std::vector<std::string>> {
    static PropertyValue encode(const std::vector<std::string>& value) {
        return PropertyValue(PropertyValue::Array(value.begin(), value.end()));
    }
    static std::optional<std::vector<std::string>> decode(const PropertyValue& value) {
        return decodeStringArray(value);
    }
};

template <>
struct DefaultsCodec<std::set<std::string>> {
    static PropertyValue encode(const std::set<std::string>& value) {
        return PropertyValue(PropertyValue::Array(value.begin(), value.end()));
    }
    static std::optional<std::set<std::string>> decode(const PropertyValue& value) {
        auto strings = decodeStringArray(value);
        if (!strings) return std::nullopt;
        return std::set<std::string>(strings->begin(), strings->end());
    }
};

// A typed key of the user-defaults database. Creating it registers its default (in the stored
// form, in memory); reads fall back to the default when nothing readable is stored.
template <class T>
class DefaultsKey {
  public:
    using Codec = DefaultsCodec<T>;

    DefaultsKey(PreferencesStore& store, std::string name, T defaultValue)
        : store_(store), name_(std::move(name)), default_(std::move(defaultValue)) {
        store_.registerDefault(name_, Codec::encode(default_));
    }

    const std::string& name() const { return name_; }
    const T& defaultValue() const { return default_; }

    T get() const {
        auto stored = store_.object(name_);
        return stored ? valueOf(*stored) : default_;
    }
    // False when the preference file could not be written (the value holds in memory).
    bool set(const T& value) const { return store_.set(name_, Codec::encode(value)); }
    // Visible to every read at once; the file is written in the background (see
    // PreferencesStore::setInBackground).
    bool setInBackground(const T& value) const {
        return store_.setInBackground(name_, Codec::encode(value));
    }
    bool reset() const { return store_.remove(name_); }

    // The values of later writes, not the current value.
    std::shared_ptr<ChangeStream<T>> changes() const {
        auto stream = std::make_shared<ChangeStream<T>>();
        std::weak_ptr<ChangeStream<T>> weak = stream;
        stream->holdSubscription(
            store_.observe(name_, [this, weak](const std::optional<PropertyValue>& value) {
                if (auto strong = weak.lock()) strong->push(value ? valueOf(*value) : default_);
            }));
        return stream;
    }

    // Calls `observer` with the value after each later write, on the writing thread.
    [[nodiscard]] std::unique_ptr<Subscription> observe(
        std::function<void(const T&)> observer) const {
        return store_.observe(name_, [this, observer = std::move(observer)](
                                         const std::optional<PropertyValue>& value) {
            observer(value ? valueOf(*value) : default_);
        });
    }

  private:
    T valueOf(const PropertyValue& stored) const {
        auto decoded = Codec::decode(stored);
        return decoded ? *decoded : default_;
    }

    PreferencesStore& store_;
    std::string name_;
    T default_;
};

}  // namespace quillop

#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace fc {

// Reading plain records from JSON by field name. A record declares its fields once, in a
// function found by argument-dependent lookup (so in the record's own namespace):
//
//     struct GameEntry { std::string name; int order = 0; std::vector<std::string> tags; };
//     inline void FromJson(const nlohmann::json& j, GameEntry& r) {
//         fc::JsonField(j, "name", r.name);
//         fc::JsonField(j, "order", r.order);
//         fc::JsonField(j, "tags", r.tags);
//     }
//     std::optional<GameEntry> entry = fc::ReadJson<GameEntry>(text);
//
// Members the record does not name are ignored; members it names that are missing keep the
// record's defaults. A document that does not parse, is not an object at the top, or has a named
// member of the wrong type (null included, except for std::optional fields) gives nullopt.

/// Raised by `JsonField` on a member of the wrong type; never leaves `ReadJson`.
class JsonReadError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
concept JsonRecord = requires(const nlohmann::json& j, T& record) {
    FromJson(j, record);
};

namespace json_detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace json_detail

/// Converts `j` into `out` strictly: texts from strings only, bool from booleans only, integers
/// from whole numbers within range, floating point from any number, vectors from arrays,
/// optionals from null or their value type, records from objects. Throws JsonReadError otherwise.
template <class V>
void JsonValue(const nlohmann::json& j, V& out) {
    if constexpr (std::is_same_v<V, nlohmann::json>) {
        out = j;
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (!j.is_string()) throw JsonReadError("expected a string");
        out = j.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<V, bool>) {
        if (!j.is_boolean()) throw JsonReadError("expected a boolean");
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<V>) {
        using Limits = std::numeric_limits<V>;
        if (j.is_number_unsigned()) {
            const auto n = j.get<uint64_t>();
            if (n > static_cast<uint64_t>(Limits::max())) throw JsonReadError("integer too large");
            out = static_cast<V>(n);
        } else if (j.is_number_integer()) {
            const auto n = j.get<int64_t>();
            if (n < static_cast<int64_t>(Limits::min()) ||
                (n > 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(Limits::max())))
                throw JsonReadError("integer out of range");
            out = static_cast<V>(n);
        } else if (j.is_number_float()) {
            // 3.0 is a whole number however it was written; 3.5 is not.
            const double d = j.get<double>();
            if (d != std::trunc(d) || d < static_cast<double>(Limits::min()) ||
                d >= static_cast<double>(Limits::max()) + 1.0)
                throw JsonReadError("expected a whole number");
            out = static_cast<V>(d);
        } else {
            throw JsonReadError("expected a number");
        }
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!j.is_number()) throw JsonReadError("expected a number");
        out = j.get<V>();
    } else if constexpr (json_detail::IsOptional<V>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            typename V::value_type value{};
            JsonValue(j, value);
            out = std::move(value);
        }
    } else if constexpr (json_detail::IsVector<V>::value) {
        if (!j.is_array()) throw JsonReadError("expected an array");
        V items;
        items.reserve(j.size());
        for (const auto& element : j) {
            typename V::value_type item{};
            JsonValue(element, item);
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (JsonRecord<V>) {
        if (!j.is_object()) throw JsonReadError("expected an object");
        FromJson(j, out);
    } else {
        static_assert(JsonRecord<V>, "no JSON conversion for this field type: declare FromJson");
    }
}

/// Fills `field` from member `name` of `object` when present; leaves it untouched when absent.
/// Only for use inside a record's FromJson, under `ReadJson`.
template <class V>
void JsonField(const nlohmann::json& object, const char* name, V& field) {
    const auto member = object.find(name);
    if (member != object.end()) {
        JsonValue(*member, field);
    }
}

/// Parses `text` into a default-made T through its FromJson. Nullopt when the text is not a JSON
/// object or a named member has the wrong type. Never throws.
template <JsonRecord T>
std::optional<T> ReadJson(std::string_view text) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    T record{};
    try {
        FromJson(document, record);
    } catch (const JsonReadError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return record;
}

}  // namespace fc

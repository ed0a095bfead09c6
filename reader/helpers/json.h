#pragma once
// A small JSON reader and writer for the reader's own state files and the files it exchanges with the
// user (bookmarks). Texts are UTF-8 as JSON holds them; numbers that are whole are kept exactly.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavorin::json {

struct Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

struct Value {
    std::variant<std::nullptr_t, bool, double, int64_t, std::string, Array, Object> v = nullptr;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(int64_t(i)) {}
    Value(int64_t i) : v(i) {}
    Value(uint32_t i) : v(int64_t(i)) {}
    Value(double d) : v(d) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(Array a) : v(std::move(a)) {}
    Value(Object o) : v(std::move(o)) {}

    const std::string* string() const { return std::get_if<std::string>(&v); }
    const Array* array() const { return std::get_if<Array>(&v); }
    const Object* object() const { return std::get_if<Object>(&v); }
    // A whole number (also one written with a fraction of zero); nothing for anything else.
    std::optional<int64_t> integer() const;
    std::optional<bool> boolean() const;

    // The member of an object; nullptr when this is no object or has no such member.
    const Value* get(std::string_view key) const;
};

// The value a whole text holds (blanks around it allowed); nothing for text that is not JSON, is cut
// short, nests deeper than 64 levels or holds a string that is not UTF-8.
std::optional<Value> parse(std::string_view text);

// Compact JSON, or with indent one member or element a line; object keys in sorted order.
std::string write(const Value& value, bool indent = false);

} // namespace tavorin::json

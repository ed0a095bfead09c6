/*
 * Turns JSON text into a tree of Value and back. parse runs a Parser that descends recursively
 * while moving one shared position, i_, forward; the first failure travels up as an empty
 * optional, so no partial tree gets out. write goes the other way, appending to a single string as
 * it recurses through the variant. Both directions judge UTF-8 with utf8Length, the reader to
 * refuse bad bytes and the writer to replace them.
 */
#include "reader/helpers/json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavorin::json {

std::optional<int64_t> Value::integer() const {
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    // The bound 9.0e15 lies under 2^53 (about 9.007e15), so the cast is exact and cannot overflow:
    // 2.0 gives 2, while -2.5 and 1e300 give nothing.
    if (const auto* d = std::get_if<double>(&v))
        if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) < 9.0e15) return int64_t(*d);
    return std::nullopt;
}

std::optional<bool> Value::boolean() const {
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    return std::nullopt;
}

const Value* Value::get(std::string_view key) const {
    const Object* o = object();
    if (!o) return nullptr;
    // Object compares with std::less<>, so the view is looked up without building a std::string.
    // The pointer returned leads into this value and must not outlive it.
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

namespace {

// Bounds the recursion of value(), object() and array(), so that a long run of '[' gives nothing
// instead of using up the stack.
constexpr int kMaxDepth = 64;

// c must be at most 0x10FFFF and no surrogate; string() has ruled those out before calling. Each
// following byte takes six bits and the first takes the rest: 0x628 gives 0xC0 | 0x18 = 0xD8, then
// 0x80 | 0x28 = 0xA8.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence at s[i], or 0 when it is not one (overlong forms, surrogates and
// values beyond U+10FFFF included).
size_t utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Tested before the loop, which would otherwise read past the end when a sequence is cut
    // short.
    if (n == 0 || i + n > s.size()) return 0;
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    // Least code point for each length n. The bytes C0 AF decode to 0x2F, below 0x80, and so are
    // refused as overlong.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Holds only a view, so the text must outlive the parser; the values it returns own their strings.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::optional<Value> document() {
        std::optional<Value> v = value(0);
        blanks();
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    // Skips blanks first, so callers need not; they stay skipped even when c is not there.
    bool take(char c) {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Matches exactly at i_, without skipping blanks, as the second half of a surrogate pair
    // needs. Near the end substr comes out shorter and the comparison fails.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    std::optional<Value> value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        blanks();
        if (i_ >= s_.size()) return std::nullopt;
        switch (s_[i_]) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"': {
            std::optional<std::string> t = string();
            if (!t) return std::nullopt;
            return Value(std::move(*t));
        }
        case 't':
            return word("true") ? std::optional<Value>(true) : std::nullopt;
        case 'f':
            return word("false") ? std::optional<Value>(false) : std::nullopt;
        case 'n':
            return word("null") ? std::optional<Value>(nullptr) : std::nullopt;
        default:
            return number();
        }
    }

    // Entered with i_ on the opening brace. The empty object is settled first because the loop
    // demands a member each time round: in {"a":1,} the comma leads back to string(), which finds
    // '}' instead of a quote and fails.
    std::optional<Value> object(int depth) {
        ++i_;
        Object o;
        if (take('}')) return Value(std::move(o));
        do {
            blanks();
            std::optional<std::string> key = string();
            if (!key || !take(':')) return std::nullopt;
            std::optional<Value> v = value(depth + 1);
            if (!v) return std::nullopt;
            // With a repeated key the last one wins: {"a":1,"a":2} holds 2.
            o.insert_or_assign(std::move(*key), std::move(*v));
        } while (take(','));
        if (!take('}')) return std::nullopt;
        return Value(std::move(o));
    }

    // Same pattern as object(): after a comma another element is due, so [1,] fails, and [1 2]
    // fails because neither a comma nor ']' follows the 1.
    std::optional<Value> array(int depth) {
        ++i_;
        Array a;
        if (take(']')) return Value(std::move(a));
        do {
            std::optional<Value> v = value(depth + 1);
            if (!v) return std::nullopt;
            a.push_back(std::move(*v));
        } while (take(','));
        if (!take(']')) return std::nullopt;
        return Value(std::move(a));
    }

    std::optional<uint32_t> hex4() {
        if (i_ + 4 > s_.size()) return std::nullopt;
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            c <<= 4;
            if (h >= '0' && h <= '9')
                c |= uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f')
                c |= uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                c |= uint32_t(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return c;
    }

    std::optional<std::string> string() {
        if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
        ++i_;
        std::string out;
        while (i_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return out;
            }
            if (c < 0x20) return std::nullopt;
            if (c != '\\') {
                const size_t n = utf8Length(s_, i_);
                if (n == 0) return std::nullopt;
                out.append(s_.substr(i_, n));
                i_ += n;
                continue;
            }
            // A backslash as the last byte has nothing to escape; without this test the next line
            // would read past the end.
            if (++i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::optional<uint32_t> c1 = hex4();
                if (!c1) return std::nullopt;
                uint32_t cp = *c1;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!word("\\u")) return std::nullopt;
                    std::optional<uint32_t> c2 = hex4();
                    if (!c2 || *c2 < 0xDC00 || *c2 > 0xDFFF) return std::nullopt;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*c2 - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return std::nullopt;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Checks the number's grammar by hand before converting, because strtoll and strtod accept
    // more than JSON does, such as a leading '+' or "inf".
    std::optional<Value> number() {
        const size_t start = i_;
        bool whole = true;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        const auto digits = [&] {
            const size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
            return i_ > from;
        };
        // A leading zero stands alone: of "01" only the 0 is taken, and the 1 left over makes the
        // caller fail.
        if (i_ < s_.size() && s_[i_] == '0') {
            ++i_;
        } else if (!digits()) {
            return std::nullopt;
        }
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            whole = false;
            if (!digits()) return std::nullopt;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            whole = false;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (!digits()) return std::nullopt;
        }
        const std::string text(s_.substr(start, i_ - start));
        if (whole) {
            // strtoll reports overflow through errno but does not clear it on success, hence the
            // reset. 9223372036854775808 is one too large for int64_t, so it goes on to strtod and
            // becomes a double.
            errno = 0;
            char* end = nullptr;
            const long long n = std::strtoll(text.c_str(), &end, 10);
            if (errno == 0 && end && *end == '\0') return Value(int64_t(n));
        }
        return Value(std::strtod(text.c_str(), nullptr));
    }

    std::string_view s_;
    size_t i_ = 0;
};

// Bytes that are not UTF-8 are written as U+FFFD: what is written can always be read back.
void writeString(std::string& out, const std::string& s) {
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // A bad byte is replaced singly and the scan resumes at the next one. A good sequence
            // is copied whole, and i moves by n - 1 because the loop adds the last step.
            const size_t n = utf8Length(s, i);
            if (n == 0) {
                out += "\ufffd";
            } else {
                out.append(s, i, n);
                i += n - 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// indent is the nesting level of value, or -1 for compact output, and -1 stays -1 all the way
// down. Elements go on lines of level indent + 1 and the closing bracket returns to level indent;
// empty arrays and objects stay together as [] or {}.
void writeValue(std::string& out, const Value& value, int indent) {
    const auto newline = [&](int level) {
        if (indent < 0) return;
        out += '\n';
        out.append(size_t(level) * 2, ' ');
    };
    const int inner = indent < 0 ? -1 : indent + 1;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out += std::to_string(x);
            } else if constexpr (std::is_same_v<T, double>) {
                char buf[32];
                // Seventeen significant digits are enough to tell any two doubles apart. JSON has
                // no infinity or NaN, so those become 0. A double of 2.0 is written as 2 and
                // therefore reads back as an int64_t.
                std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(x) ? x : 0.0);
                out += buf;
            } else if constexpr (std::is_same_v<T, std::string>) {
                writeString(out, x);
            } else if constexpr (std::is_same_v<T, Array>) {
                out += '[';
                for (size_t k = 0; k < x.size(); ++k) {
                    if (k) out += ',';
                    newline(inner);
                    writeValue(out, x[k], inner);
                }
                if (!x.empty()) newline(indent);
                out += ']';
            } else {
                out += '{';
                bool first = true;
                for (const auto& [key, member] : x) {
                    if (!first) out += ',';
                    first = false;
                    newline(inner);
                    writeString(out, key);
                    out += indent < 0 ? ":" : ": ";
                    writeValue(out, member, inner);
                }
                if (!x.empty()) newline(indent);
                out += '}';
            }
        },
        value.v);
}

} // namespace

std::optional<Value> parse(std::string_view text) {
    return Parser(text).document();
}

std::string write(const Value& value, bool indent) {
    std::string out;
    writeValue(out, value, indent ? 0 : -1);
    if (indent) out += '\n';
    return out;
}

} // namespace tavorin::json

/*
 * Parses JSON text into a tree of Value nodes by recursive descent. parse() runs a Parser once:
 * document() reads one value, which calls itself for nested arrays and objects, and then refuses
 * anything but whitespace. The methods share one cursor that moves forward through the text, and
 * the parser reports errors as ParseError with the cursor's byte position.
 */
#include "tools/discbuilder/sample_json.h"

#include "reader/helpers/cp1256.h"

#include <charconv>
#include <cstdlib>

namespace tavorin::disc::json {
namespace {

using cp1256::appendUtf8;

class Parser {
public:
    explicit Parser(std::string_view t) : t_(t) {}

    Value document() {
        Value v = value(0);
        ws();
        if (p_ != t_.size()) fail("text after the document");
        return v;
    }

private:
    // The position is where the cursor stands, which for a bad escape or control character is
    // already one past it.
    [[noreturn]] void fail(const std::string& what) const {
        throw ParseError("JSON: " + what + " at byte " + std::to_string(p_));
    }
    void ws() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t'))
            ++p_;
    }
    // Skips whitespace first, so it serves between tokens; string() reads the text directly to
    // keep its blanks.
    char peek() {
        ws();
        if (p_ >= t_.size()) fail("unexpected end");
        return t_[p_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++p_;
    }
    // On a mismatch the cursor stays put, so the caller can try the next word. Near the end
    // substr() comes out shorter and simply does not match.
    bool literal(std::string_view word) {
        if (t_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    Value value(int depth) {
        // Each nested value is a further call, so the limit keeps deep input from exhausting the
        // stack.
        if (depth > 200) fail("nesting too deep");
        const char c = peek();
        Value out;
        if (c == '{') {
            ++p_;
            Object o;
            // Emptiness is tested once, before the loop. After a comma another key is required, so
            // {"a":1,} is refused.
            if (peek() == '}') {
                ++p_;
            } else {
                for (;;) {
                    // This also leaves the cursor on the quote, which string() skips without
                    // looking.
                    if (peek() != '"') fail("expected a key");
                    std::string key = string();
                    expect(':');
                    o.emplace_back(std::move(key), value(depth + 1));
                    if (peek() == ',') {
                        ++p_;
                        continue;
                    }
                    expect('}');
                    break;
                }
            }
            out.v = std::move(o);
        } else if (c == '[') {
            ++p_;
            Array a;
            if (peek() == ']') {
                ++p_;
            } else {
                for (;;) {
                    a.push_back(value(depth + 1));
                    if (peek() == ',') {
                        ++p_;
                        continue;
                    }
                    expect(']');
                    break;
                }
            }
            out.v = std::move(a);
        } else if (c == '"') {
            out.v = string();
        } else if (literal("true")) {
            out.v = true;
        } else if (literal("false")) {
            out.v = false;
        } else if (literal("null")) {
            out.v = nullptr;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t start = p_;
            // Gathers every character a number may contain and lets strtod judge the result: for
            // 1-2 it stops at the minus, short of the end, and the number is refused. The copy
            // supplies the terminating null that strtod needs.
            while (p_ < t_.size() &&
                   std::string_view("+-0123456789.eE").find(t_[p_]) != std::string_view::npos)
                ++p_;
            const std::string num(t_.substr(start, p_ - start));
            char* end = nullptr;
            const double d = std::strtod(num.c_str(), &end);
            if (end != num.c_str() + num.size()) fail("bad number");
            out.v = d;
        } else {
            fail("unexpected character");
        }
        return out;
    }

    unsigned hex4() {
        if (p_ + 4 > t_.size()) fail("short \\u escape");
        unsigned v = 0;
        auto r = std::from_chars(t_.data() + p_, t_.data() + p_ + 4, v, 16);
        // from_chars stops at the first character that is not a hex digit, so 00g1 would otherwise
        // pass as 0.
        if (r.ptr != t_.data() + p_ + 4) fail("bad \\u escape");
        p_ += 4;
        return v;
    }

    std::string string() {
        ++p_; // opening quote
        std::string s;
        for (;;) {
            if (p_ >= t_.size()) fail("unterminated string");
            const char c = t_[p_++];
            if (c == '"') return s;
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed
            // and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (p_ >= t_.size()) fail("unterminated escape");
            const char e = t_[p_++];
            switch (e) {
            case '"':
                s += '"';
                break;
            case '\\':
                s += '\\';
                break;
            case '/':
                s += '/';
                break;
            case 'b':
                s += '\b';
                break;
            case 'f':
                s += '\f';
                break;
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case 'u': {
                char32_t cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00) {
                    if (!literal("\\u")) fail("lone surrogate");
                    const unsigned lo = hex4();
                    if (lo < 0xDC00 || lo >= 0xE000) fail("bad surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    fail("lone surrogate");
                }
                appendUtf8(s, cp);
                break;
            }
            default:
                fail("bad escape");
            }
        }
    }

    // A view of the caller's text, which must outlive the parser.
    std::string_view t_;
    size_t p_ = 0;
};

} // namespace

// Returns nullptr both for a missing key and for a value that is not an object. Repeated keys are
// all kept, and the first one is found.
const Value* Value::find(std::string_view key) const {
    if (!isObject()) return nullptr;
    for (const auto& [k, v] : obj())
        if (k == key) return &v;
    return nullptr;
}

Value parse(std::string_view text) {
    return Parser(text).document();
}

} // namespace tavorin::disc::json

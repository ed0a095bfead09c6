#pragma once
// An optional argument of a routine that takes "a text or a number, maybe missing" and decides by its
// kind (the message box's arguments, keymode's request).

#include <string>
#include <string_view>
#include <type_traits>

namespace tavorin {

class Arg {
public:
    enum class Kind { missing, text, number, logical };

    Arg() = default;
    Arg(const char* text) : kind_(Kind::text), text_(text ? text : "") {}
    Arg(std::string_view text) : kind_(Kind::text), text_(text) {}
    Arg(std::string text) : kind_(Kind::text), text_(std::move(text)) {}
    Arg(bool b) : kind_(Kind::logical), number_(b ? 1 : 0) {}
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) Arg(T n)
        : kind_(Kind::number), number_(static_cast<double>(n)) {}

    Kind kind() const { return kind_; }
    bool isText() const { return kind_ == Kind::text; }
    bool isNumber() const { return kind_ == Kind::number; }
    bool isMissing() const { return kind_ == Kind::missing; }
    // A text that holds at least one character.
    bool isNonEmptyText() const { return isText() && !text_.empty(); }

    const std::string& text() const { return text_; } // empty unless a text
    double number() const { return number_; }         // 0 unless a number (or 1 for true)

private:
    Kind kind_ = Kind::missing;
    std::string text_;
    double number_ = 0;
};

} // namespace tavorin

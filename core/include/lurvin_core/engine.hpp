#pragma once
// The typing engine: one key in, one edit of the text before the caret out.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lurvin_core::engine {

// One keyboard input in 32 bits: a Char is its scalar value, the other kinds sit just above
// the last scalar value.
class Key {
public:
    enum class Kind : std::uint8_t { Char, Backspace, Boundary, Abort, Escape, Verbatim };

    // A value that is no scalar value (past U+10FFFF) becomes U+FFFD, never another kind.
    static constexpr Key character(char32_t c) { return Key(c < kFirstSpecial ? c : 0xFFFD); }
    static constexpr Key backspace() { return special(Kind::Backspace); }
    static constexpr Key boundary() { return special(Kind::Boundary); }
    static constexpr Key abort() { return special(Kind::Abort); }
    static constexpr Key escape() { return special(Kind::Escape); }
    static constexpr Key verbatim() { return special(Kind::Verbatim); }

    constexpr Kind kind() const {
        return raw_ < kFirstSpecial ? Kind::Char : static_cast<Kind>(raw_ - kFirstSpecial + 1);
    }
    constexpr bool is_char() const { return raw_ < kFirstSpecial; }
    constexpr char32_t ch() const { return is_char() ? raw_ : 0; }  // 0 unless a Char
    constexpr std::uint32_t raw() const { return raw_; }

    friend constexpr bool operator==(Key, Key) = default;

private:
    static constexpr std::uint32_t kFirstSpecial = 0x110000;
    constexpr explicit Key(std::uint32_t raw) : raw_(raw) {}
    static constexpr Key special(Kind k) {
        return Key(kFirstSpecial + static_cast<std::uint32_t>(k) - 1);
    }
    std::uint32_t raw_;
};
static_assert(sizeof(Key) == 4);

// The answer to one key. `backspaces` counts characters (scalar values) on screen.
struct Output {
    enum class Kind : std::uint8_t { PassThrough, Replace, ReplaceThenKey };

    Kind kind = Kind::PassThrough;
    std::size_t backspaces = 0;
    std::u32string insert;

    static Output pass_through() { return {}; }
    static Output replace(std::size_t backspaces, std::u32string insert) {
        return {Kind::Replace, backspaces, std::move(insert)};
    }
    static Output replace_then_key(std::size_t backspaces, std::u32string insert) {
        return {Kind::ReplaceThenKey, backspaces, std::move(insert)};
    }

    friend bool operator==(const Output&, const Output&) = default;
};

// Debug texts for the input method's log, in UTF-8: Char('a'), Backspace,
// Replace { backspaces: 3, insert: "ếng" }.
std::string debug_text(Key key);
std::string debug_text(const Output& out);

}  // namespace lurvin_core::engine

#pragma once
// Drives an engine with a run of keys decoded from arbitrary bytes, applies every output to a
// model of the screen, and checks what a host relies on:
//  (a) applying the outputs gives the text of `simulate`, and the screen ends with the word
//      the engine believes it shows;
//  (b) the engine never deletes text it did not type: the screen starts with older text, and
//      only the user's own passed-through Backspaces may reach into it;
//  (c) no output deletes more than was typed since the engine was last reset;
// that a copy of the engine answers like the original from then on, that an engine taking the
// full way on every key answers like it and keeps the same undo point and failed spelling, that
// every fact the engine keeps of the word shown holds after every key, that the composition
// carried from key to key is what rebuilding the word from scratch gives, and that what the
// history keeps of its words holds.
// Used by the fuzz target and by the test that replays its seeds.

#include "lurvin_core/charset.hpp"
#include "lurvin_core/config.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/macros.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lurvin_test {

using lurvin_core::config::Config;
using lurvin_core::engine::Engine;
using lurvin_core::engine::Key;
using lurvin_core::engine::Output;

struct EngineCase {
    Config config;
    std::u32string before;     // text on screen before the engine existed
    std::vector<Key> keys;
    std::vector<std::size_t> resumes;  // the word before the caret is handed over before key i
    std::size_t copy_at = 0;   // the engine is copied before this key
};

namespace detail {

inline constexpr std::array<char32_t, 16> kOtherChars{
    U'é', U'ư', U'Đ', U'ñ', U'ß', U'中', U'\u0301', U'\U0001F600',
    U'ệ', U'İ', U'\u00A0', U'٣', U'\uFFFD', U'\U0010FFFF', U'ǅ', U'Ơ'};

inline constexpr std::array<std::u32string_view, 6> kBefore{
    U"", U"xin chào ", U"việt", U"abc ", U"Tiếng Việt. ", U"x"};

struct MacroRow {
    std::u32string_view key;
    std::u32string_view text;
};
inline constexpr std::array<MacroRow, 8> kMacros{{
    {U"vn", U"Việt Nam"},
    {U"k", U"không"},
    {U"đc", U"được"},
    {U"tks", U"cảm ơn bạn"},
    {U"a", U"ß"},
    {U"dc", U"ĐC"},
    {U"hcm", U"Hồ Chí Minh"},
    {U"x", U"x y"},
}};

inline Key key_of(std::uint8_t b) {
    switch (b) {
    case 0x01: return Key::abort();
    case 0x02: return Key::verbatim();
    case 0x08: return Key::backspace();
    case 0x0A: return Key::boundary();
    case 0x1B: return Key::escape();
    default: break;
    }
    if (b >= 0x80) {
        return Key::character(kOtherChars[b & 15]);
    }
    return Key::character(b);
}

inline bool bit(std::uint32_t bits, int n) { return ((bits >> n) & 1) != 0; }

}  // namespace detail

// Bytes 0 to 3 choose the options, the text before and the expansion list; byte 4 where the
// engine is copied; every further byte is one key: 0x08 Backspace, 0x1B Escape, 0x0A Boundary
// (a Return), 0x01 Abort, 0x02 Verbatim, 0x03 hands the word before the caret to
// `Engine::resume` as the input method does before a new word or after missed keys, bytes from 0x80 a few non-ASCII characters, any
// other byte the character itself.
inline EngineCase decode_case(const std::uint8_t* data, std::size_t size) {
    using lurvin_core::config::Method;
    using lurvin_core::config::ToneStyle;
    using lurvin_core::charset::Charset;
    std::array<std::uint8_t, 5> head{};
    std::size_t used = 0;
    for (; used < head.size() && used < size; ++used) {
        head[used] = data[used];
    }
    EngineCase c;
    Config& cfg = c.config;
    cfg.method = static_cast<Method>(head[0] % 3);
    cfg.tone_style = detail::bit(head[0], 2) ? ToneStyle::Modern : ToneStyle::Traditional;
    cfg.charset = static_cast<Charset>((head[0] >> 3) % 5);
    const std::uint32_t flags = static_cast<std::uint32_t>(head[1]) | (head[2] << 8);
    // A clear bit keeps the default, so that most inputs type with the usual options.
    cfg.spell_check = !detail::bit(flags, 0);
    cfg.w_as_u = !detail::bit(flags, 1);
    cfg.defer_w = detail::bit(flags, 2);
    cfg.auto_restore = !detail::bit(flags, 3);
    cfg.restore_double_letters = detail::bit(flags, 4);
    cfg.use_dictionary = detail::bit(flags, 5);
    cfg.english_words = detail::bit(flags, 6);
    cfg.english_context = !detail::bit(flags, 7);
    cfg.bracket_keys = detail::bit(flags, 8);
    cfg.quick_telex = detail::bit(flags, 9);
    cfg.quick_consonants = detail::bit(flags, 10);
    cfg.esc_restore = detail::bit(flags, 11);
    cfg.auto_capitalize = detail::bit(flags, 12);
    cfg.ctrl_verbatim = detail::bit(flags, 13);
    cfg.use_macros = !detail::bit(flags, 14);
    lurvin_core::macros::Macros macros;
    for (int i = 0; i < 5; ++i) {
        if (detail::bit(head[3], i)) {
            const detail::MacroRow& row = detail::kMacros[(head[3] + i * 3) % detail::kMacros.size()];
            macros.insert(std::u32string(row.key), std::u32string(row.text));
        }
    }
    cfg.macros = macros;
    c.before = detail::kBefore[(head[3] >> 5) % detail::kBefore.size()];
    c.copy_at = head[4];
    for (std::size_t i = used; i < size; ++i) {
        if (data[i] == 0x03) {
            c.resumes.push_back(c.keys.size());
        } else {
            c.keys.push_back(detail::key_of(data[i]));
        }
    }
    return c;
}

// The screen as a host keeps it: the text before the caret.
class Screen {
public:
    explicit Screen(std::u32string before) : text_(std::move(before)), floor_(text_.size()) {}

    // Applies one answer; returns an error when it deletes below the floor.
    std::optional<std::string> apply(Key key, const Output& out) {
        const std::size_t n = text_.size();
        switch (out.kind) {
        case Output::Kind::PassThrough:
            pass(key);
            return std::nullopt;
        case Output::Kind::Replace:
        case Output::Kind::ReplaceThenKey:
            if (out.backspaces > n - floor_) {
                return "deletes " + std::to_string(out.backspaces) + " characters where only " +
                       std::to_string(n - floor_) + " are its own";
            }
            text_.erase(n - out.backspaces);
            text_ += out.insert;
            if (out.kind == Output::Kind::ReplaceThenKey) {
                pass(key);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // The engine forgot everything it typed: what stands on screen is no longer its own.
    void reset() { floor_ = text_.size(); }

    // The trailing run of letters and digits, at most 24 UTF-16 units, as the input method
    // reads it before the caret; from now on the engine may edit it.
    std::u32string hand_over_word() {
        std::size_t start = text_.size();
        std::size_t units = 0;
        while (start > 0) {
            const char32_t c = text_[start - 1];
            const std::size_t width = c > 0xFFFF ? 2 : 1;
            if (!(lurvin_core::unicode::is_alphabetic(c) || lurvin_core::unicode::is_numeric(c)) ||
                units + width > 24) {
                break;
            }
            units += width;
            --start;
        }
        floor_ = start;
        return text_.substr(start);
    }

    const std::u32string& text() const { return text_; }

private:
    void pass(Key key) {
        switch (key.kind()) {
        case Key::Kind::Char:
            text_ += key.ch();
            break;
        case Key::Kind::Boundary:
            text_ += U'\n';
            break;
        case Key::Kind::Backspace:
            if (!text_.empty()) {
                text_.pop_back();
            }
            if (text_.size() < floor_) {
                floor_ = text_.size();
            }
            break;
        default:
            break;
        }
    }

    std::u32string text_;
    std::size_t floor_;
};

// The text `simulate` is given for these keys, or nothing when a key has no character form.
inline std::optional<std::u32string> simulate_text(const std::vector<Key>& keys) {
    std::u32string s;
    for (Key k : keys) {
        switch (k.kind()) {
        case Key::Kind::Char: s += k.ch(); break;
        case Key::Kind::Backspace: s += U'\x08'; break;
        case Key::Kind::Escape: s += U'\x1B'; break;
        default: return std::nullopt;
        }
    }
    return s;
}

inline std::string describe(const std::u32string& s) {
    return "\"" + lurvin_core::text::to_utf8(s) + "\"";
}

inline bool ends_with(const std::u32string& text, const std::u32string& tail) {
    return tail.size() <= text.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The word as the host sees it: legacy charsets put one character per byte on screen.
inline std::u32string on_screen(const Engine& engine) {
    using lurvin_core::charset::Charset;
    const Charset cs = engine.config.charset;
    if (cs == Charset::Tcvn3 || cs == Charset::Vni) {
        return lurvin_core::charset::encode(engine.shown, cs);
    }
    return engine.shown;
}

// Runs one case; returns a description of the first broken invariant.
inline std::optional<std::string> check_engine_case(const EngineCase& c) {
    using lurvin_core::engine::debug_text;
    Engine engine(c.config);
    Engine full_way(c.config);  // without any shortcut
    full_way.full_way_only = true;
    std::optional<Engine> copy;
    Screen screen(c.before);
    Screen plain(U"");  // what simulate sees: no older text
    std::size_t next_resume = 0;
    for (std::size_t i = 0; i <= c.keys.size(); ++i) {
        if (i == c.copy_at) {
            copy.emplace(engine);
        }
        for (; next_resume < c.resumes.size() && c.resumes[next_resume] == i; ++next_resume) {
            const std::u32string word = screen.hand_over_word();
            engine.resume(word);
            full_way.resume(word);
            if (copy) {
                copy->resume(word);
            }
            if (!ends_with(screen.text(), on_screen(engine))) {
                return "after resume with " + describe(word) + " the engine believes it shows " +
                       describe(on_screen(engine));
            }
            if (const auto stale = engine.stale_fact()) {
                return "after resume with " + describe(word) + " a fact of the word is stale: " +
                       std::string(*stale);
            }
        }
        if (i == c.keys.size()) {
            break;
        }
        const Key key = c.keys[i];
        const Output out = engine.process(key);
        const auto where = [&] {
            return " at key " + std::to_string(i) + " " + debug_text(key) + " -> " +
                   debug_text(out) + ", screen " + describe(screen.text());
        };
        if (out.kind == Output::Kind::PassThrough && (out.backspaces != 0 || !out.insert.empty())) {
            return "PassThrough with an edit" + where();
        }
        if (key.kind() == Key::Kind::Abort && out.kind != Output::Kind::PassThrough) {
            return "Abort did not pass" + where();
        }
        // Only a key that ends a word lets itself follow a replacement.
        const bool ascii_letter = key.is_char() && key.ch() < 0x80 &&
                                  ((key.ch() | 0x20) >= U'a' && (key.ch() | 0x20) <= U'z');
        if (out.kind == Output::Kind::ReplaceThenKey &&
            (ascii_letter || (!key.is_char() && key.kind() != Key::Kind::Boundary))) {
            return "ReplaceThenKey for a key that ends no word" + where();
        }
        // What the application does by itself with the key is left to it.
        if (out.kind == Output::Kind::Replace &&
            ((key.is_char() && out.backspaces == 0 && out.insert.size() == 1 &&
              out.insert[0] == key.ch()) ||
             (key.kind() == Key::Kind::Backspace && out.backspaces == 1 && out.insert.empty()))) {
            return "Replace where the key itself does it" + where();
        }
        const Output full = full_way.process(key);
        if (!(full == out) || full_way.shown != engine.shown) {
            return "the full way answered " + debug_text(full) + " and shows " +
                   describe(full_way.shown) + where();
        }
        if (full_way.spell_failed != engine.spell_failed || full_way.undo_at != engine.undo_at) {
            return "the full way left another word behind" + where();
        }
        if (copy) {
            const Output again = copy->process(key);
            if (!(again == out)) {
                return "a copy made before key " + std::to_string(c.copy_at) + " answered " +
                       debug_text(again) + where();
            }
        }
        if (auto error = screen.apply(key, out)) {
            return *error + where();
        }
        (void)plain.apply(key, out);
        const bool was_reset = key.kind() == Key::Kind::Abort ||
                               (key.kind() == Key::Kind::Escape &&
                                out.kind == Output::Kind::PassThrough);
        if (was_reset) {
            screen.reset();
            plain.reset();
        }
        if (!ends_with(screen.text(), on_screen(engine))) {
            return "the engine believes it shows " + describe(on_screen(engine)) + where();
        }
        if (const auto stale = engine.stale_fact()) {
            return "a fact kept of the word shown is stale (" + std::string(*stale) + ")" + where();
        }
        // A key goes on to the composition of the keys before it; that must be exactly what
        // building the word again from its seed and all its keys gives.
        Engine rebuilt = engine;
        rebuilt.rebuild();
        if (!(rebuilt.current == engine.current) || !(rebuilt.seed == engine.seed) ||
            (!engine.keys.empty() && rebuilt.undo_at != engine.undo_at)) {
            return "the composition differs from a rebuild of the word" + where();
        }
        // What the line's history keeps of its words' ambiguity is what they would answer.
        for (const auto& entry : engine.history) {
            if (entry.ambiguous && *entry.ambiguous != entry.engine.keys_are_ambiguous()) {
                return "a history entry keeps a stale ambiguity" + where();
            }
        }
    }
    const auto keys = simulate_text(c.keys);
    if (keys && c.resumes.empty()) {
        Engine fresh(c.config);
        const std::u32string simulated = lurvin_core::engine::simulate(fresh, *keys);
        if (simulated != plain.text()) {
            return "simulate gives " + describe(simulated) + " but the outputs give " +
                   describe(plain.text());
        }
    }
    return std::nullopt;
}

}  // namespace lurvin_test

#pragma once
// The typing engine: one key in, one edit of the text before the caret out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_core/composer.hpp"
#include "lurvin_core/config.hpp"
#include "lurvin_core/history_list.hpp"
#include "lurvin_core/inline_vector.hpp"
#include "lurvin_core/spell.hpp"
#include "lurvin_core/syllable.hpp"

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
    constexpr bool is_ascii_letter() const {
        return (raw_ >= U'a' && raw_ <= U'z') || (raw_ >= U'A' && raw_ <= U'Z');
    }
    constexpr bool is_ascii_digit() const { return raw_ - U'0' < 10; }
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

struct HistoryEntry;
struct Judgement;

struct Restoration;

// The text of a word while one key is handled; on the stack unless the word is very long.
using Text = InlineVector<char32_t, 32>;

struct Engine;

// The engine as it stood before the key that made the word impossible, which a Backspace right
// after it brings back.
struct Snapshot {
    std::size_t count = 0;  // characters shown then, minus one
    Box<Engine> engine;     // without history
    // The word shown then was its raw keys, which the engine holds: its `shown` is left empty.
    bool shown_is_typed = false;
};

// The word in progress, every field of it: copying a word copies this whole.
struct Word {
    std::optional<std::size_t> undo_at;  // key that first made the last rebuild literal
    composer::Composer seed;             // what the word started from before `keys`
    std::u32string seed_text;            // the seed as it stood on screen
    std::u32string keys;                 // raw key characters typed after the seed
    composer::Composer current;          // the composition of the seed and every key
    std::u32string shown;                // the word exactly as it stands on screen
    std::optional<Snapshot> snapshot;    // before the key that made the word impossible
    Box<Engine> before_restore;          // before an English restoration: history entries, and
                                         // a word taken back from them until it is edited
    bool spell_failed = false;           // the raw keys are shown instead of the composition
    bool verbatim_next = false;          // a Control tap with no word: the next word is literal
    std::uint8_t sentence = 0;           // 0 mid-sentence, 1 after . ! ?, 2 after that and spaces
};

// The state of one typing context: the word in progress, the words before it on the line,
// and the options.
struct Engine : Word {
    static constexpr std::size_t kMaxHistory = 16;

    HistoryList<HistoryEntry, kMaxHistory> history;  // earlier words of the line, oldest first
    config::Config config;
    // For tests: no shortcut is taken, neither by a key nor by the English restoration, and no
    // fact kept of the word shown is read, so that every shortcut can be compared with the way
    // it stands for.
    bool full_way_only = false;

    explicit Engine(config::Config config = {});

    void reset();
    bool is_empty() const { return shown.empty(); }
    std::u32string typed() const { return seed_text + keys; }

    // The only per-key entry point of callers (wraps the legacy charsets).
    Output process(Key key);
    Output process_unicode(Key key);

    // Re-enters the word before the caret so that the next key edits it.
    void resume(std::u32string_view text);
    // A new engine, same options, whose word is `text` taken literally.
    Engine literal_word(std::u32string_view text) const;
    // The edit that turns `shown` into `text` (the key typed, if any); `text` becomes `shown`.
    Output emit(std::u32string_view text, std::optional<char32_t> key);
    // Replays seed and keys into `current`; returns the text of the word.
    std::u32string rebuild();
    // Commits the word at a boundary (`key` is the boundary character, if any).
    Output end_word(std::optional<char32_t> key);
    // Whether the raw keys spell an ambiguous English word but show something else ("this"
    // shown as "thí"); needs a word typed from scratch.
    bool keys_are_ambiguous() const;
    // This engine without its history: what a history entry or a before_restore needs. The
    // engines it holds are history-free too, so a copy never grows with the line.
    Engine word_copy() const;

    // For tests: which fact the shortcuts keep of the word shown disagrees with the word, if any.
    std::optional<std::string_view> stale_fact() const;

private:
    friend struct Shortcuts;  // the ways of a key that need not judge the whole word

    // What the shortcuts keep of the word shown (see engine_shortcuts.hpp).
    struct ShownFacts {
        // Whether `syllable` and `codes` hold, and of what letters.
        enum class Coded : std::uint8_t { No, Plain, Horned };

        // `coded` sits with the flags, so that the facts fit in 64 bytes: the end of every word
        // writes them whole, as those of the empty word.
        bool known = false;
        bool shown_is_typed = false;
        bool shown_is_typed_but_last = false;
        Coded coded = Coded::No;
        std::size_t keys_size = 0;
        syllable::Syllable syllable;
        spell::LetterCodes codes = 0;
        std::size_t toned_at = 0;
    };

    Output process_legacy(Key key);         // process in TCVN3 and VNI Windows
    Output process_other_char(char32_t c);  // process_unicode of a character but an ASCII letter
    Output process_control_key(Key key);    // process_unicode of a key that is no character
    Output char_key(char32_t c);
    // char_key where no shortcut answers: the key `c`, typed as `k` after `before` keys, is
    // already applied to `current`; `impossible`: a shortcut found that the word with the key
    // cannot be Vietnamese.
    Output full_way(char32_t c, char32_t k, std::size_t before, bool was_literal,
                    const std::optional<std::size_t>& undo, bool impossible);
    // full_way of a key that gives up a word shown as its raw keys, typed as itself.
    Output give_up_typed(char32_t c, bool was_literal, const std::optional<std::size_t>& undo);
    Output backspace();
    Output escape();
    Output verbatim();
    bool is_word_key(char32_t c) const;  // of a character but an ASCII letter: a digit, a bracket
    void reparse_seed();  // tries to read a literal seed back as a syllable
    void reset_word();    // reset, keeping the history
    void clear_word();    // reset_word, inline where words end (engine_commit.cpp)
    void become_literal(std::u32string_view text);  // keeps the history
    void copy_word_to(Engine& e) const;  // word_copy into an existing engine (history kept)
    // copy_word_to for the word being committed, leaving this engine's word empty as
    // reset_word does and keeping the room of its texts and letter lists for the next word.
    void hand_word_to(Engine& e);
    void rebuild_into(Text& text);  // rebuild() into a buffer of the caller
    // Keeps the word as it stood before the key just applied, which makes it impossible, as
    // its snapshot (`count` characters shown then, minus one; `shown_is_typed`: the word shown
    // was its raw keys); settle gives it up next.
    void keep_snapshot(std::size_t count, bool shown_is_typed);
    // Takes in the judgement of `current` as the word shows `text`.
    void settle(const Judgement& judgement, const std::optional<std::size_t>& undo,
                std::u32string_view text);
    Output emit_typed(std::u32string_view text, char32_t key);  // emit with a key
    Output emit_deleted(std::u32string_view text);               // emit without one
    Output replace_shown(std::u32string_view text, std::size_t common);

    // The end of a word (engine_commit.cpp, engine_restore.cpp).
    std::optional<Output> end_word_replaced(std::uint8_t next_sentence);
    Output end_word_at(std::optional<char32_t> key);
    Output end_word_restored(const Restoration& r, bool space, std::uint8_t next_sentence);
    void commit_word(bool space, const Restoration& r);
    Restoration restoration() const;
    bool restores_itself() const;

    bool facts_in_use() const { return facts_.known && !full_way_only; }

    ShownFacts facts_;
    // The box of the last snapshot let go, for the next one: random keys give a word up every
    // few keys, and would allocate and free an engine each time.
    SpareBox<Engine> spare_;
};

struct HistoryEntry {
    Engine engine;
    std::size_t spaces = 0;  // spaces typed after the word
    // engine.keys_are_ambiguous(), where known: the English restoration asks it of the same
    // earlier words at the end of every word, and its answer is known when the word was ended.
    std::optional<bool> ambiguous;
};

// Inline, so that a letter, which nearly every key is, goes from the caller straight to its way.
// The engine works in Unicode; in the legacy charsets only its answers are translated, so that
// counts match the bytes on screen (one Unicode letter may be two VNI characters).
inline Output Engine::process(Key key) {
    if (config.charset == charset::Charset::Tcvn3 || config.charset == charset::Charset::Vni) {
        return process_legacy(key);
    }
    return process_unicode(key);
}

// VNI's tone and mark keys are digits, a fifth of its prose's keys: a digit in a word goes to
// its way as straight as a letter does, as is_word_key would send it there.
inline Output Engine::process_unicode(Key key) {
    if (key.is_ascii_letter() ||
        (config.method == config::Method::Vni && key.is_ascii_digit() && !is_empty())) [[likely]] {
        return char_key(key.ch());
    }
    if (key.is_char()) return process_other_char(key.ch());
    return process_control_key(key);
}

// Feeds `keys` to the engine (0x08 as Backspace, 0x1B as Escape) and returns the text that
// would stand on screen.
std::u32string simulate(Engine& engine, std::u32string_view keys);

// What an application's text before the caret becomes when it receives `out` for `key`: the
// key itself when it passes, else the deletions (never more than there is), the insert and,
// after ReplaceThenKey, the key.
void apply(std::u32string& screen, Key key, const Output& out);

}  // namespace lurvin_core::engine

#pragma once
// The typing engine: one key in, one edit of the text before the caret out.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_core/composer.hpp"
#include "lurvin_core/config.hpp"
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

// An owned, nullable value on the heap: copies are deep. Keeps Engine a plain value although
// it holds engines of its own.
template <class T>
class Box {
public:
    Box() = default;
    explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;

    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<T> p_;
};

struct HistoryEntry;
struct Judgement;

// The earlier words of a line, oldest first, at most `Capacity`. A list that keeps the room of
// the entries it drops (a line's end, the oldest word of a full line): the next words are
// copied into that room, so that ending a word does not allocate again and again.
template <std::size_t Capacity>
class HistoryList {
public:
    template <class List, class Entry>
    class Iterator {
    public:
        Iterator(List* list, std::size_t i) : list_(list), i_(i) {}
        Entry& operator*() const { return (*list_)[i_]; }
        Entry* operator->() const { return &(*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }

    private:
        List* list_;
        std::size_t i_;
    };

    HistoryList() = default;
    HistoryList(const HistoryList& o) { *this = o; }
    HistoryList(HistoryList&& o) noexcept { *this = std::move(o); }
    HistoryList& operator=(const HistoryList& o);
    HistoryList& operator=(HistoryList&& o) noexcept;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    HistoryEntry& operator[](std::size_t i);
    const HistoryEntry& operator[](std::size_t i) const;
    HistoryEntry& front() { return (*this)[0]; }
    const HistoryEntry& front() const { return (*this)[0]; }
    HistoryEntry& back() { return (*this)[size_ - 1]; }
    const HistoryEntry& back() const { return (*this)[size_ - 1]; }
    auto begin() { return Iterator<HistoryList, HistoryEntry>(this, 0); }
    auto end() { return Iterator<HistoryList, HistoryEntry>(this, size_); }
    auto begin() const { return Iterator<const HistoryList, const HistoryEntry>(this, 0); }
    auto end() const { return Iterator<const HistoryList, const HistoryEntry>(this, size_); }

    void clear() { size_ = 0; }
    void pop_back() { --size_; }
    // A new last entry, holding whatever its room held before: the caller sets all of it. On a
    // full list the oldest entry makes room.
    HistoryEntry& push_back_for_overwrite();

private:
    std::size_t slot(std::size_t i) const;
    void pop_front();  // of a full list only: the ring turns
    [[gnu::noinline]] void grow();  // one more slot, for a list that never held more

    std::vector<HistoryEntry> slots_;  // grows to Capacity at most, then turns as a ring
    std::size_t head_ = 0;             // slot of the oldest entry; 0 until the ring is full
    std::size_t size_ = 0;
};

// The text of a word while one key is handled; on the stack unless the word is very long.
using Text = InlineVector<char32_t, 32>;

struct Restoration;

// The state of one typing context: the word in progress, the words before it on the line,
// and the options.
struct Engine {
    struct Snapshot {
        std::size_t count = 0;  // characters shown then, minus one
        Box<Engine> engine;     // without history
    };

    static constexpr std::size_t kMaxHistory = 16;

    std::optional<std::size_t> undo_at;  // key that first made the last rebuild literal
    composer::Composer seed;             // what the word started from before `keys`
    std::u32string seed_text;            // the seed as it stood on screen
    std::u32string keys;                 // raw key characters typed after the seed
    composer::Composer current;          // the composition of the last rebuild
    std::u32string shown;                // the word exactly as it stands on screen
    HistoryList<kMaxHistory> history;   // earlier words of the line, oldest first
    config::Config config;
    std::optional<Snapshot> snapshot;    // before the key that made the word impossible
    Box<Engine> before_restore;          // before an English restoration: history entries, and
                                         // a word taken back from them until it is edited
    bool spell_failed = false;           // the raw keys are shown instead of the composition
    bool verbatim_next = false;          // a Control tap with no word: the next word is literal
    std::uint8_t sentence = 0;           // 0 mid-sentence, 1 after . ! ?, 2 after that and spaces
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
    // Tries to read a literal seed back as a syllable.
    void reparse_seed();
    // Commits the word at a boundary (`key` is the boundary character, if any).
    Output end_word(std::optional<char32_t> key);

    // English restoration at the end of the word in progress: its own decision (its raw keys
    // come back) and the walk over the line's history. Called by end_word after the text
    // expansion and the deferred w.
    Restoration restoration() const;
    // Whether the raw keys spell an ambiguous English word but show something else ("this"
    // shown as "thí"); needs a word typed from scratch.
    bool keys_are_ambiguous() const;

    // This engine without its history: what a history entry or a before_restore needs. The
    // engines it holds are history-free too, so a copy never grows with the line.
    Engine word_copy() const;

    // For tests: which fact the shortcuts keep of the word shown disagrees with the word, if any.
    std::optional<std::string_view> stale_fact() const;

private:
    // What a key needs to know of the word on screen so that a key that only adds its letter,
    // changes the tone or gives letters marks neither renders, compares nor judges the whole
    // word again: in prose most keys are such keys, and in a long word (a key held down, a
    // pasted identifier) this keeps the cost of a key the same at any length. Learnt at the end
    // of a key that took the full way (and of an empty word), kept up by those shortcuts, and
    // forgotten by any other change of the word; the number of keys it was learnt at guards
    // against a key that forgot to.
    struct ShownFacts {
        bool known = false;  // `shown` is what `current` renders to, and the fields below hold
        bool shown_is_typed = false;            // shown == seed_text + keys
        bool shown_is_typed_but_last = false;   // shown == seed_text + keys but the last key
        std::size_t keys_size = 0;
        // While the spelling is judged: the parse of the letters and their codes, so that a
        // letter added to them is judged without reading the others again. Only a word without
        // a horned u, which normalization leaves as it is, is coded.
        bool coded = false;
        syllable::Syllable syllable;
        spell::LetterCodes codes = 0;
    };

    Output process_legacy(Key key);  // process in TCVN3 and VNI Windows
    Output process_other_key(Key key);  // process_unicode of a key that is no ASCII letter
    // The word's own English decision, from its keys and its composition alone; asked only
    // with the spelling check and the restoration on.
    bool restores_itself() const;
    Output backspace();
    Output char_key(char32_t c);
    // char_key where no shortcut applies: the key `c`, typed as `k` after `before` keys, is
    // already applied to `current`.
    Output full_way(char32_t c, char32_t k, std::size_t before, bool was_literal,
                    const std::optional<std::size_t>& undo);
    Output escape();
    Output verbatim();
    bool is_word_key(char32_t c) const;
    void reset_word();  // reset, keeping the history
    void become_literal(std::u32string_view text);  // keeps the history
    void copy_word_to(Engine& e) const;  // word_copy into an existing engine (history kept)
    // copy_word_to for the word being committed, leaving this engine's word empty as
    // reset_word does: its texts change places with e's old ones, which this engine keeps
    // cleared for the next word, and its boxes move instead of being copied (a box would be
    // copied whole). The letter lists are copied, each keeping its own room.
    void hand_word_to(Engine& e);
    // What copy_word_to and hand_word_to both copy: every field of the word but its texts,
    // boxes and compositions.
    void copy_word_values_to(Engine& e) const;
    void learn_empty_word();  // the facts of an empty word
    // end_word where the word is replaced by its text expansion or a deferred w, if it is.
    std::optional<Output> end_word_replaced(std::uint8_t next_sentence);
    // end_word where the English restoration `r` rewrites the word or earlier ones.
    Output end_word_restored(const Restoration& r, bool space, std::uint8_t next_sentence);
    // The word, or its raw keys where the restoration `r` gives them back, into the line's
    // history after a Space; any other boundary ends the line. Leaves the word empty.
    void commit_word(bool space, const Restoration& r);
    void rebuild_into(Text& text);  // rebuild() into a buffer of the caller
    // Takes in the judgement of `current` as the word shows `text`.
    void settle(const Judgement& judgement, const std::optional<std::size_t>& undo,
                std::u32string_view text);
    Output emit_typed(std::u32string_view text, char32_t key);  // emit with a key
    Output emit_deleted(std::u32string_view text);               // emit without one
    Output replace_shown(std::u32string_view text, std::size_t common);
    // A key that only added its letter `k` to the word: shows it when the rest of
    // the word renders as before and the spelling lets the composition show; false, having
    // changed nothing, where the full way must be taken.
    bool add_letter_plainly(char32_t k, std::size_t before,
                            const std::optional<std::size_t>& undo);
    // A key that only changed the tone from `was_tone`: shows the word with its new tone, which
    // differs from the word shown before from `from` on, when the composition stays shown, and
    // keeps the facts up; false, having changed nothing, where the full way must be taken.
    bool change_tone_plainly(char32_t k, std::uint8_t was_tone, std::size_t before,
                             std::size_t& from);
    // change_tone_plainly for a word whose facts hold no parse and codes (one with a horned u,
    // or whose spelling is not judged): they are made again.
    bool change_tone_uncoded(std::uint8_t was_tone, std::size_t& from);
    // What change_tone_plainly shows: the word as it was but for the vowels that carried the
    // tone `was_tone` and carry the new one, `letters` being the letters as shown (parsed as
    // `s`), the first of them `from`.
    void show_tone(std::span<const letter::Letter> letters, const syllable::Syllable& s,
                   std::uint8_t was_tone, std::size_t& from);
    // A key that only gave letters marks they show, the first at `from`: shows the word with
    // them, which differs from the word shown before from `from` on, when the composition stays
    // shown, and keeps the facts up; false, having changed nothing, where the full way must be
    // taken.
    bool mark_plainly(char32_t k, std::size_t before, std::size_t& from);
    // mark_plainly for a word with a horned u, whose letters are shown normalized.
    bool mark_horned_plainly(std::size_t& from);
    // Whether a key just applied, typed as `k` after `before` keys, may rewrite letters of the
    // word shown in place: the facts hold, and neither the word is literal nor may the
    // doubled-key rule act.
    bool rewrites_in_place(char32_t k, std::size_t before) const;
    // The answer of a key that rewrote the word shown in place from `from` on. Returned whole,
    // so that it is built in the place of char_key's answer.
    Output answer_from(std::size_t from, const std::optional<std::size_t>& undo);
    // Whether the facts were learnt of the word as it stands, the key just applied having come
    // after `before` keys and left the letters as many as they were, each shown as one
    // character.
    bool facts_hold(std::size_t before) const;
    // After a key that rewrote letters of the word shown in place, which still renders the
    // composition: whether the word shown is its raw keys.
    void relearn_typed(bool shows_tone_or_mark);
    // After a key that went the full way and left the composition shown: `text` is about to be
    // shown.
    void learn_shown(std::u32string_view text);

    // Whether the facts of the word shown may be read instead of the word.
    bool facts_in_use() const { return facts_.known && !full_way_only; }

    ShownFacts facts_;
};

struct HistoryEntry {
    Engine engine;
    std::size_t spaces = 0;  // spaces typed after the word
    // engine.keys_are_ambiguous(), where known: the English restoration asks it of the same
    // earlier words at the end of every word, and its answer is known when the word was ended.
    std::optional<bool> ambiguous;
};

// What the English restoration decides at the end of a word: whether its raw keys replace it,
// and the earlier words of the line to re-type literally or to put back. Sets of history
// indexes are bits (a line holds at most kMaxHistory words), so that deciding allocates
// nothing.
struct Restoration {
    // The word's raw keys replace it. A word restores only when typed from scratch (no seed),
    // so its keys are all it typed.
    bool to_keys = false;
    bool from_context = false;                 // decided by the neighbouring words
    std::bitset<Engine::kMaxHistory> restore;  // history entries to re-type literally
    std::bitset<Engine::kMaxHistory> revert;   // history entries to put back
    std::optional<bool> ambiguous;             // keys_are_ambiguous() of the word, if asked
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

inline Output Engine::process_unicode(Key key) {
    if (key.is_ascii_letter()) return char_key(key.ch());
    return process_other_key(key);
}

template <std::size_t Capacity>
std::size_t HistoryList<Capacity>::slot(std::size_t i) const {
    // Before the ring turns, head_ is 0 and i below the slots' count; once it turns, there are
    // Capacity slots.
    return (head_ + i) % Capacity;
}

template <std::size_t Capacity>
HistoryEntry& HistoryList<Capacity>::operator[](std::size_t i) {
    return slots_[slot(i)];
}

template <std::size_t Capacity>
const HistoryEntry& HistoryList<Capacity>::operator[](std::size_t i) const {
    return slots_[slot(i)];
}

template <std::size_t Capacity>
HistoryList<Capacity>& HistoryList<Capacity>::operator=(const HistoryList& o) {
    if (this == &o) return *this;
    // Copied in order into this list's own room.
    while (slots_.size() < o.size_) slots_.emplace_back();
    for (std::size_t i = 0; i < o.size_; ++i) slots_[slot(i)] = o[i];
    size_ = o.size_;
    return *this;
}

template <std::size_t Capacity>
HistoryList<Capacity>& HistoryList<Capacity>::operator=(HistoryList&& o) noexcept {
    if (this == &o) return *this;
    slots_ = std::move(o.slots_);
    head_ = o.head_;
    size_ = o.size_;
    o.slots_.clear();
    o.head_ = 0;
    o.size_ = 0;
    return *this;
}

template <std::size_t Capacity>
void HistoryList<Capacity>::pop_front() {
    head_ = (head_ + 1) % Capacity;
    --size_;
}

// Apart from push_back_for_overwrite, which ends nearly every word and so is kept small.
template <std::size_t Capacity>
void HistoryList<Capacity>::grow() {
    slots_.emplace_back();
}

template <std::size_t Capacity>
HistoryEntry& HistoryList<Capacity>::push_back_for_overwrite() {
    if (size_ == Capacity) {
        pop_front();
    } else if (size_ == slots_.size()) {
        // Only a list that never held more grows, so the ring has not turned yet (head_ is 0).
        grow();
    }
    ++size_;
    return back();
}

// Feeds `keys` to the engine (0x08 as Backspace, 0x1B as Escape) and returns the text that
// would stand on screen.
std::u32string simulate(Engine& engine, std::u32string_view keys);

// What an application's text before the caret becomes when it receives `out` for `key`: the
// key itself when it passes, else the deletions (never more than there is), the insert and,
// after ReplaceThenKey, the key.
void apply(std::u32string& screen, Key key, const Output& out);

}  // namespace lurvin_core::engine

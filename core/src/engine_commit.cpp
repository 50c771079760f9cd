// The end of a word: text expansion, the deferred w, English restoration, the history of the
// line and the sentence state.

#include <bitset>

#include "lurvin_core/engine.hpp"
#include "lurvin_core/inlining.hpp"

#include "engine_restore.hpp"
#include "engine_shortcuts.hpp"

namespace lurvin_core::engine {

namespace {

std::uint8_t sentence_after(std::optional<char32_t> key, std::uint8_t sentence, bool word) {
    if (key == U' ') return sentence != 0 && !word ? 2 : 0;
    if (key == U'.' || key == U'!' || key == U'?') return 1;
    return 0;
}

bool defers_w(const config::Config& c) {
    return c.method == config::Method::Telex && c.w_as_u && c.defer_w;
}

// Whether the English restoration may change anything at the end of the word: with it off,
// only words restored before it may be put back, which is rare. Asked before restoration(), so
// that nearly every word with the restoration off does not call it.
bool may_restore(const Engine& e) {
    const config::Config& c = e.config;
    return (c.spell_check && c.auto_restore) ||
           (!e.history.empty() && e.history.back().engine.before_restore);
}

// A w held back by defer_w becomes "ư" when the word ends right after it ("wr" gives "ử").
std::optional<std::u32string> deferred_w(const Engine& e) {
    if (!defers_w(e.config)) return std::nullopt;
    if (!e.seed.letters.empty() || !e.seed_text.empty()) return std::nullopt;
    const std::u32string& k = e.keys;
    const std::u32string& s = e.shown;
    const bool shown_wr = s.size() == 2 && (s[0] == U'w' || s[0] == U'W') &&
                          (s[1] == U'r' || s[1] == U'R');
    if (k.size() == 2 && (k[1] == U'r' || k[1] == U'R') && shown_wr) {
        if (k[0] == U'W') return U"Ử";
        if (k[0] == U'w' && s == U"wr") return U"ử";
    }
    if (k == U"W" && s == U"W") return U"Ư";
    if (k == U"w" && s == U"w") return U"ư";
    return std::nullopt;
}

// Re-types the earlier words that the restoration changes, from the oldest one it lists to the
// newest word of the line, and returns them as they now stand with their spaces; `count` grows
// by what they showed before.
std::u32string retype(HistoryList<HistoryEntry, Engine::kMaxHistory>& history,
                      const Restoration& r, std::size_t& count) {
    std::u32string rewritten;
    const std::bitset<Engine::kMaxHistory> changed = r.restore | r.revert;
    std::size_t first = 0;
    while (!changed.test(first)) ++first;
    for (std::size_t i = first; i < history.size(); ++i) {
        HistoryEntry& h = history[i];
        count += h.engine.shown.size() + h.spaces;
        if (r.restore.test(i)) {
            Engine before = h.engine.word_copy();
            before.before_restore.reset();  // one level back is all that is ever used
            h.engine = h.engine.literal_word(h.engine.typed());
            h.engine.before_restore = Box<Engine>(std::move(before));
        } else if (r.revert.test(i) && h.engine.before_restore) {
            Engine back = std::move(*h.engine.before_restore);
            h.engine = std::move(back);
        }
        if (r.restore.test(i) || r.revert.test(i)) h.ambiguous.reset();
        rewritten += h.engine.shown;
        rewritten.append(h.spaces, U' ');
    }
    return rewritten;
}

}  // namespace

// How many fields an aggregate has: the most initializers it takes. Not in the unnamed
// namespace, as the conversion is declared only, for the compile-time count, which clang
// reports of a class of internal linkage.
namespace aggregate {

struct AnyField {
    template <class T>
    operator T() const;
};

template <class T, class... Fields>
constexpr std::size_t field_count() {
    if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
        return field_count<T, Fields..., AnyField>();
    } else {
        return sizeof...(Fields);
    }
}

}  // namespace aggregate

namespace {

// composer::Composer() in place, every field of it: the letter list keeps its room.
void clear(composer::Composer& c) {
    c.letters.clear();
    c.literal = false;
    c.mark_undone = false;
    c.caps_stroke_undone = false;
    c.tone = 0;
}

// The composition `from` into `to`, which keeps the room of its letter list; `from` is left
// empty.
void hand_composer(composer::Composer& from, composer::Composer& to) {
    to.assign_keeping_room(from);
    clear(from);
}

}  // namespace

// Field by field, unlike every other copy of a word, because it ends nearly every word of
// prose: the parts most words leave empty are skipped, and this engine's word is left empty in
// the same pass instead of being cleared after. Flattened: the moves of the texts and the copy of
// the letters are inlined into that pass.
static_assert(aggregate::field_count<Word>() == 11 &&
                  aggregate::field_count<composer::Composer>() == 5,
              "a field added to the word must be handed on by Engine::hand_word_to, cleared by "
              "Engine::reset_word and kept by Engine::keep_snapshot (a field of the composition "
              "also by Composer::assign_keeping_room and make_literal, engine.cpp)");

LURVIN_INLINE(flatten) void Engine::hand_word_to(Engine& e) {
    // The texts move: e's old buffers come back to this engine's strings (libstdc++ hands a
    // moved-into string's buffer back; libc++ frees it, and the next word would allocate
    // again), which keep their room for the next word.
    if (!seed_text.empty() || !e.seed_text.empty()) {
        e.seed_text = std::move(seed_text);
        seed_text.clear();
    }
    e.keys = std::move(keys);
    keys.clear();
    e.shown = std::move(shown);
    shown.clear();
    // The boxes move, and e's old ones go, its snapshot's box to be used again.
    if (snapshot || e.snapshot) {
        if (e.snapshot) spare_.keep(e.snapshot->engine);
        e.snapshot = std::move(snapshot);
        snapshot.reset();
    }
    if (before_restore || e.before_restore) e.before_restore = std::move(before_restore);
    hand_composer(seed, e.seed);
    hand_composer(current, e.current);
    e.undo_at = undo_at;
    undo_at.reset();
    e.spell_failed = spell_failed;
    spell_failed = false;
    e.verbatim_next = verbatim_next;
    verbatim_next = false;
    e.sentence = sentence;
    sentence = 0;
    e.config = config;
    e.full_way_only = full_way_only;
    e.facts_.known = false;
    Shortcuts::learn_empty_word(*this);
}

// reset_word, inline in the ends of words below, which nearly every key but a letter takes.
LURVIN_INLINE(always_inline) inline void Engine::clear_word() {
    // The same as Engine(config) but for the history, field by field: the text buffers and the
    // letter lists keep their room, so that the next word allocates nothing.
    undo_at.reset();
    clear(seed);
    seed_text.clear();
    keys.clear();
    clear(current);
    shown.clear();
    if (snapshot) {
        spare_.keep(snapshot->engine);
        snapshot.reset();
    }
    before_restore.reset();
    spell_failed = false;
    verbatim_next = false;
    sentence = 0;
    Shortcuts::learn_empty_word(*this);
}

void Engine::reset_word() { clear_word(); }

Output Engine::end_word(std::optional<char32_t> key) { return end_word_at(key); }

// end_word, inline in process_other_char: nearly every character but a letter ends a word.
LURVIN_INLINE(always_inline) inline Output Engine::end_word_at(std::optional<char32_t> key) {
    const bool word = !is_empty();
    const std::uint8_t next_sentence = sentence_after(key, sentence, word);
    const bool space = key == U' ';

    if (!word) {
        if (!space) {
            history.clear();
        } else if (!history.empty()) {
            ++history.back().spaces;
        }
        clear_word();
        sentence = next_sentence;
        return Output::pass_through();
    }

    if ((config.use_macros && !config.macros.empty()) || defers_w(config)) {
        if (std::optional<Output> out = end_word_replaced(next_sentence)) return std::move(*out);
    }

    // A word that stands as it is shown, which nearly every word does, and every word with the
    // restoration off but rare ones: committed without a restoration to read.
    if (!may_restore(*this)) {
        commit_word(space, Restoration{});
    } else {
        const Restoration r = restoration();
        if (r.to_keys || (r.restore | r.revert).any()) {
            return end_word_restored(r, space, next_sentence);
        }
        commit_word(space, r);
    }
    sentence = next_sentence;
    return Output::pass_through();
}

// Here, beside the end of a word, which it takes in line.
Output Engine::process_other_char(char32_t c) {
    if (is_word_key(c)) return char_key(c);
    return end_word_at(c);
}

bool Engine::is_word_key(char32_t c) const {
    switch (config.method) {
        case config::Method::Vni: return c >= U'0' && c <= U'9' && !is_empty();
        case config::Method::Telex:
            return config.bracket_keys && (c == U'[' || c == U']' || c == U'{' || c == U'}');
        case config::Method::SimpleTelex: return false;
    }
    return false;
}

// Inline, as nearly every word ends through it.
LURVIN_INLINE(always_inline) inline void Engine::commit_word(bool space, const Restoration& r) {
    if (!space) {
        history.clear();
        clear_word();
        return;
    }
    HistoryEntry& entry = history.push_back_for_overwrite();
    entry.spaces = 1;
    entry.engine.history.clear();
    if (r.to_keys) {
        entry.engine = literal_word(keys);
        if (r.from_context) entry.engine.before_restore = Box<Engine>(word_copy());
        entry.ambiguous.reset();
        clear_word();
    } else {
        entry.ambiguous = r.ambiguous;
        hand_word_to(entry.engine);
    }
}

std::optional<Output> Engine::end_word_replaced(std::uint8_t next_sentence) {
    const std::size_t count = shown.size();
    std::optional<std::u32string> phrase;
    if (config.use_macros && !config.macros.empty()) {
        phrase = config.macros.expand(typed());
        if (!phrase) phrase = config.macros.expand(shown);
    }
    if (!phrase) phrase = deferred_w(*this);
    if (!phrase) return std::nullopt;
    reset();
    sentence = next_sentence;
    return Output::replace_then_key(count, std::move(*phrase));
}

Output Engine::end_word_restored(const Restoration& r, bool space, std::uint8_t next_sentence) {
    std::size_t count = shown.size();
    std::u32string rewritten;
    if ((r.restore | r.revert).any()) rewritten = retype(history, r, count);
    // What replaces the words, taken before the word is handed to the history.
    rewritten += r.to_keys ? keys : shown;

    commit_word(space, r);
    sentence = next_sentence;
    return Output::replace_then_key(count, std::move(rewritten));
}

}  // namespace lurvin_core::engine

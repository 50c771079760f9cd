// The end of a word: text expansion, the deferred w, English restoration, the history of the
// line and the sentence state.

#include <bitset>

#include "lurvin_core/engine.hpp"
#include "lurvin_core/inlining.hpp"

#include "engine_restore.hpp"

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

Output Engine::end_word(std::optional<char32_t> key) {
    const bool word = !is_empty();
    const std::uint8_t next_sentence = sentence_after(key, sentence, word);
    const bool space = key == U' ';

    if (!word) {
        if (!space) {
            history.clear();
        } else if (!history.empty()) {
            ++history.back().spaces;
        }
        reset_word();
        sentence = next_sentence;
        return Output::pass_through();
    }

    if ((config.use_macros && !config.macros.empty()) || defers_w(config)) {
        if (std::optional<Output> out = end_word_replaced(next_sentence)) return std::move(*out);
    }

    const Restoration r = may_restore(*this) ? restoration() : Restoration{};
    if (r.to_keys || (r.restore | r.revert).any()) return end_word_restored(r, space, next_sentence);

    // A word that stands as it is shown, which nearly every word does.
    commit_word(space, r);
    sentence = next_sentence;
    return Output::pass_through();
}

// Inline, as nearly every word ends through it.
LURVIN_INLINE(always_inline) inline void Engine::commit_word(bool space, const Restoration& r) {
    if (!space) {
        history.clear();
        reset_word();
        return;
    }
    HistoryEntry& entry = history.push_back_for_overwrite();
    entry.spaces = 1;
    entry.engine.history.clear();
    if (r.to_keys) {
        entry.engine = literal_word(keys);
        if (r.from_context) entry.engine.before_restore = Box<Engine>(word_copy());
        entry.ambiguous.reset();
        reset_word();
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

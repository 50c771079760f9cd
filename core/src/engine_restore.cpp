// English restoration at the end of a word: whether the word itself was meant as English
// (its raw keys come back), and the walk over the neighbouring words of the line that
// restores ambiguous English words or puts back Vietnamese ones restored too early.

#include "engine_restore.hpp"

#include <algorithm>
#include <bitset>

#include "lurvin_core/dict.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/english.hpp"
#include "lurvin_core/inlining.hpp"
#include "lurvin_core/restore.hpp"
#include "lurvin_core/spell.hpp"
#include "lurvin_core/syllable.hpp"

namespace lurvin_core::engine {

namespace {

using letter::Letter;

char32_t ascii_lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}

bool same_ignoring_case(std::u32string_view a, std::u32string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char32_t x, char32_t y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_legacy(charset::Charset cs) {
    return cs == charset::Charset::Tcvn3 || cs == charset::Charset::Vni;
}

bool has_non_ascii(std::u32string_view s) {
    return std::any_of(s.begin(), s.end(), [](char32_t c) { return c >= 0x80; });
}

// The last test of restores_itself: whether a composition of the normalized `letters` with
// `tone`, which `complete` says end a syllable or not, is not Vietnamese. A syllable stays; so
// does a capital abbreviation with Đ ("HĐND"), which is none.
bool not_vietnamese(std::span<const Letter> letters, bool complete, std::uint8_t tone,
                    bool dictionary) {
    const bool is_syllable = complete && (!dictionary || dict::contains(letters, tone));
    return !is_syllable && !spell::is_caps_stroke_abbrev(letters, tone);
}

// restores_itself's test of the composition `c` where the facts of the word do not hold its
// parse and codes (a word with a horned u). Apart, so that the common way makes no room for
// normalized letters.
LURVIN_INLINE(noinline) bool restores_uncoded(const composer::Composer& c, bool dictionary) {
    const syllable::Syllable s = syllable::parse(c.letters);
    if (!s.has_vowel()) return false;
    letter::Letters room;
    const std::span<const Letter> letters = syllable::normalized(c.letters, s, room);
    return not_vietnamese(letters, spell::is_complete(letters, s, c.tone), c.tone, dictionary);
}

bool seed_is_empty(const Engine& e) {
    return e.seed_text.empty() && e.seed.letters.empty();
}

// The ambiguous words just before the word in progress, newest first, up to the first word
// that is not ambiguous.
struct Neighbours {
    std::bitset<Engine::kMaxHistory> listed;  // the ambiguous words, by history index
    bool met_evidence = false;  // the word that ended the walk is English evidence ("the")
    bool same_word = false;     // it is the word in progress again ("thí thí")
};

// `ambiguous`: the word in progress is ambiguous itself. Without that, only the listed words
// count, and a walk that lists none need not tell whether it met evidence.
Neighbours ambiguous_before(const Engine& e, bool ambiguous) {
    Neighbours n;
    for (std::size_t i = e.history.size(); i-- > 0;) {
        const HistoryEntry& entry = e.history[i];
        const Engine& h = entry.engine;
        if (h.seed_text.size() + h.keys.size() == 1) continue;  // "a", "ô": no say either way
        // Evidence ends the walk before an ambiguous word would be listed; the cheaper test
        // comes first.
        if (!(entry.ambiguous ? *entry.ambiguous : h.keys_are_ambiguous())) {
            n.met_evidence = ambiguous && is_english_evidence(h.shown);
            break;
        }
        if (is_english_evidence(h.shown)) {
            n.met_evidence = true;
            break;
        }
        if (ambiguous && same_ignoring_case(h.keys, e.keys)) {
            // The same word twice ("thí thí") is meant as it stands.
            n.same_word = true;
            break;
        }
        n.listed.set(i);
    }
    return n;
}

}  // namespace

// The word's own decision, from its keys and its composition alone; asked only with the
// spelling check and the restoration on.
bool Engine::restores_itself() const {
    const Engine& e = *this;
    const config::Config& c = e.config;
    if (!seed_is_empty(e) || e.keys.empty() || std::u32string_view(e.keys) == e.shown) {
        return false;
    }
    const std::u32string_view keys = e.keys;
    const bool common = c.english_words && english::is_common(keys);

    if (e.current.literal) {
        // A doubled key cancelled a transformation. Only English double letters come back:
        // "pass", "offer"; "tesst" stays "test".
        if (!c.restore_double_letters) return common;
        const bool doubled = english::is_double_letter(keys);
        const bool inside = e.undo_at && *e.undo_at + 1 < keys.size();
        if (inside && english_double(keys, *e.undo_at)) return doubled || !is_vietnamese(e.shown);
        return doubled;
    }
    if (e.current.mark_undone && !c.restore_double_letters) return common;
    if (common) return true;

    // The last key usually left the parse and codes of the letters in the facts of the word
    // shown (a word without a horned u, which normalization leaves as it is).
    const bool coded = facts_in_use() && facts_.coded == ShownFacts::Coded::Plain &&
                       facts_.keys_size == keys.size();
    if (!coded) return restores_uncoded(e.current, c.use_dictionary);
    const syllable::Syllable& s = facts_.syllable;
    if (!s.has_vowel()) return false;
    const std::uint8_t tone = e.current.tone;
    return not_vietnamese(current.letters, spell::is_complete(s, facts_.codes, tone), tone,
                          c.use_dictionary);
}

bool Engine::keys_are_ambiguous() const {
    // The list turns nearly every word away at once: it is asked first.
    return english::is_ambiguous(keys) && seed_is_empty(*this) &&
           std::u32string_view(keys) != shown;
}

// Flattened: the word's own decision and the walk over its neighbours are one function with it.
LURVIN_INLINE(flatten) Restoration Engine::restoration() const {
    Restoration r;
    if (is_empty()) return r;
    const bool restoring = config.spell_check && config.auto_restore;
    r.to_keys = restoring && restores_itself();

    // The neighbours: an ambiguous word ("this" shown as "thí") next to English evidence is
    // English, and so are the ambiguous words before an English one.
    if (restoring && config.english_context && !is_legacy(config.charset)) {
        const bool ambiguous = keys_are_ambiguous();
        r.ambiguous = ambiguous;
        const Neighbours n = ambiguous_before(*this, ambiguous);
        // Whether the word itself is evidence is asked last, where nothing else decides: for
        // a plain word it parses the word as a syllable.
        const auto evidence = [&] {
            return is_english_evidence(r.to_keys ? std::u32string_view(keys) : shown);
        };
        if (ambiguous && !n.same_word &&
            (n.met_evidence || n.listed.any() || evidence())) {
            r.from_context = !r.to_keys;
            r.to_keys = true;
            r.restore = n.listed;
        } else if (!ambiguous && n.listed.any() && evidence()) {
            r.restore = n.listed;
        }
    }

    // A Vietnamese word after words restored by their neighbours puts them back: "file this
    // nghieemj" is "file thí nghiệm".
    if (!r.to_keys && !history.empty() && history.back().engine.before_restore &&
        has_non_ascii(shown) && is_vietnamese(shown)) {
        for (std::size_t i = history.size(); i-- > 0 && history[i].engine.before_restore;)
            r.revert.set(i);
    }
    return r;
}

}  // namespace lurvin_core::engine

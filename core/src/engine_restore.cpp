// English restoration at the end of a word: whether the word itself was meant as English
// (its raw keys come back), and the walk over the neighbouring words of the line that
// restores ambiguous English words or puts back Vietnamese ones restored too early.

#include <algorithm>
#include <vector>

#include "lurvin_core/dict.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/english.hpp"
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

bool seed_is_empty(const Engine& e) {
    return e.seed_text.empty() && e.seed.letters.empty();
}

// The word's own decision, from its keys and its composition alone.
bool restores_itself(const Engine& e) {
    const config::Config& c = e.config;
    if (!c.spell_check || !c.auto_restore || !seed_is_empty(e) || e.keys.empty() ||
        e.keys == e.shown) {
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

    const syllable::Syllable s = syllable::parse(e.current.letters);
    if (!s.has_vowel()) return false;
    letter::Letters room;
    const std::span<const Letter> letters = syllable::normalized(e.current.letters, s, room);
    const std::uint8_t tone = e.current.tone;
    if (spell::is_caps_stroke_abbrev(letters, tone)) return false;
    if (spell::is_complete(letters, s, tone) &&
        (!c.use_dictionary || dict::contains(letters, tone))) {
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::u32string> Engine::ambiguous_typed() const {
    if (!seed_is_empty(*this) || keys.empty() || keys == shown) return std::nullopt;
    if (!english::is_ambiguous(keys)) return std::nullopt;
    return keys;
}

Restoration Engine::restoration() const {
    Restoration r;
    if (is_empty()) return r;
    if (restores_itself(*this)) r.text = typed();

    // The neighbours: an ambiguous word ("this" shown as "thí") next to English evidence is
    // English, and so are the ambiguous words before an English one.
    const bool context = config.english_context && config.spell_check && config.auto_restore &&
                         !is_legacy(config.charset);
    const std::optional<std::u32string> j = context ? ambiguous_typed() : std::nullopt;
    const bool evidence = context && is_english_evidence(r.text ? *r.text : shown);
    if (j || evidence) {
        std::vector<std::size_t> listed;  // newest first
        bool applies = true;
        bool met_evidence = false;
        for (std::size_t i = history.size(); i-- > 0;) {
            const Engine& h = history[i].engine;
            if (h.seed_text.size() + h.keys.size() == 1) continue;  // "a", "ô": no say either way
            if (is_english_evidence(h.shown)) {
                met_evidence = true;
                break;
            }
            const std::optional<std::u32string> own = h.ambiguous_typed();
            if (!own) break;
            if (j && same_ignoring_case(*own, *j)) {
                // The same word twice ("thí thí") is meant as it stands.
                applies = false;
                break;
            }
            listed.push_back(i);
        }
        if (applies) {
            bool keep = false;
            if (evidence) {
                keep = true;
            } else if (met_evidence) {
                keep = j.has_value();
            } else {
                keep = j && !listed.empty();
            }
            if (keep) {
                if (j && !r.text) r.from_context = true;
                if (j) r.text = j;
                r.restore.assign(listed.rbegin(), listed.rend());
            }
        }
    }

    // A Vietnamese word after words restored by their neighbours puts them back: "file this
    // nghieemj" is "file thí nghiệm".
    if (!r.text && !history.empty() && history.back().engine.before_restore &&
        has_non_ascii(shown) && is_vietnamese(shown)) {
        std::size_t first = history.size();
        while (first > 0 && history[first - 1].engine.before_restore)
            --first;
        for (std::size_t i = first; i < history.size(); ++i)
            r.revert.push_back(i);
    }
    return r;
}

}  // namespace lurvin_core::engine

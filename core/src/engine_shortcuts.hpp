#pragma once
// The shortcuts of a key: ways that answer it from what the keys before left known of the word
// shown, without rendering, comparing or judging the whole word again. In prose most keys take
// one, and in a long word (a key held down, a pasted identifier) they keep the cost of a key
// the same at any length. Every shortcut stands for the full way and must answer as it does;
// `Engine::full_way_only` turns them all off, so that tests can compare the two.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lurvin_core/engine.hpp"
#include "lurvin_core/letter.hpp"
#include "lurvin_core/spell.hpp"

namespace lurvin_core::engine {

// The facts of the word shown (`Engine::ShownFacts`), which the shortcuts read instead of the
// word: learnt at the end of a key that took the full way (and of an empty word), kept up by
// the shortcuts, forgotten by any other change of the word.
//   known                    `shown` is what `current` renders to, and the fields below hold
//   shown_is_typed           shown == seed_text + keys
//   shown_is_typed_but_last  shown == seed_text + keys but the last key
//   keys_size                the number of keys they were learnt at: guards against a key
//                            that forgot to forget them
//   coded, syllable, codes   while the spelling is judged: the parse of the letters and their
//                            packed codes, so that a letter added to them is judged without
//                            reading the others again. Only letters that normalization leaves
//                            as they are, and so are judged and shown as they stand, are coded:
//                            Plain, a word without a horned u, which normalization never
//                            changes; Horned, one with a horned u that it leaves as it is (the
//                            mark stage learns it, so that the tone after the horn is judged
//                            from the facts). A letter added to a Horned word may make
//                            normalization reach back: the add-letter stage reads Plain only.
//   toned_at                 where it is the number of keys (0 where not known): the last key
//                            only changed the tone of the word, which showed its composition
//                            before it. It holds only at that number of keys, so that a stage
//                            that knows nothing of it leaves it stale by adding a key.

// Whether the spelling lets the composition show, `grade` being that of `letters` with `tone`:
// a valid syllable does, and so does a capital abbreviation with Đ ("HĐND"), which is none.
// Where it may not, the raw keys show instead. The letters come as the caller holds them (a span
// or a letter list), so that a view of them is made only where a valid word does not settle it,
// not on every letter.
template <class Letters>
bool composition_may_show(int grade, const Letters& letters, std::uint8_t tone) {
    return grade == spell::Valid ||
           spell::is_caps_stroke_abbrev(std::span<const letter::Letter>(letters), tone);
}

// Whether `text` is `a` followed by `b`, without building that. Compared by the character
// traits, which every source inlines, where a source that grows past the compiler's inlining
// limits may call the string's comparison instead.
inline bool is_concat(std::u32string_view text, std::u32string_view a, std::u32string_view b) {
    using Traits = std::char_traits<char32_t>;
    return text.size() == a.size() + b.size() &&
           Traits::compare(text.data(), a.data(), a.size()) == 0 &&
           Traits::compare(text.data() + a.size(), b.data(), b.size()) == 0;
}

// Whether two keys are one key, a letter's case aside.
inline bool same_key(char32_t a, char32_t b) {
    const auto lower = [](char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; };
    const bool letter = (a >= U'a' && a <= U'z') || (a >= U'A' && a <= U'Z');
    return a == b || (letter && lower(a) == lower(b));
}

// Writes the insert of an answer whose insert is empty. An insert is a few characters, which a
// string holds inside itself: appended one by one, they are written at once, where a general
// assignment would take the long way.
inline void set_insert(Output& out, std::u32string_view insert) {
    for (char32_t c : insert) out.insert.push_back(c);
}

// A key on its way through the shortcut stages.
struct KeyStep {
    char32_t k;             // the key as applied (a capital at the start of a sentence)
    std::size_t before;     // keys of the word before it: the key is keys[before]
    std::uint8_t was_tone;  // the tone of the word before it
};

// The stages. Engine::char_key applies the key to `current`, pushes it onto `keys` and hands it
// to the stage of the change it made, while `shown`, `undo_at` and the facts are still those of
// the word before the key. A stage is given `from` as the first letter the key marked, and:
//  - answers (true): `shown` and the facts are now those of the word with the key, which
//    differs from the word shown before from character `from` on;
//  - or hands on (false): it changed nothing, and the key goes on to the full way. A stage
//    that found on the way that the word with the key cannot be Vietnamese says so in
//    `impossible`, so that the full way does not judge the word again; the tone stage, that the
//    raw keys show in place of the composition, says so in `from`, for show_keys to answer.
// A stage may assume the facts are known; it checks that they were learnt at `before` keys.
struct Shortcuts {
    using Coded = Engine::ShownFacts::Coded;

    static bool add_letter(Engine& e, const KeyStep& key, std::size_t& from,
                           bool& impossible);
    // A tone after which the raw keys show instead of the composition hands on, with `from`
    // kKeysShow where show_keys answers for it.
    static constexpr std::size_t kKeysShow = SIZE_MAX;
    static bool change_tone(Engine& e, const KeyStep& key, std::size_t& from);
    static Output show_keys(Engine& e, char32_t c);
    static bool mark(Engine& e, const KeyStep& key, std::size_t& from);
    static bool take_tone_back(Engine& e, const KeyStep& key, std::size_t& from);
    // The answer of a stage that rewrote the word shown in place from `from` on.
    static Output answer_in_place(const Engine& e, std::size_t from);
    // The same for a stage that also added one character at the end.
    static Output answer_grown(const Engine& e, std::size_t from);

    // After a key that went the full way and left the composition shown: `text` is about to be
    // shown.
    static void learn_shown(Engine& e, std::u32string_view text);
    // The facts of an empty word, which shows nothing: its raw keys.
    static void learn_empty_word(Engine& e) {
        e.facts_ = Engine::ShownFacts{};
        e.facts_.known = true;
        e.facts_.shown_is_typed = true;
        e.facts_.coded = Coded::Plain;
    }

private:
    static bool change_tone_uncoded(Engine& e, std::uint8_t was_tone, std::size_t& from);
    static bool raw_keys_show(const Engine& e, int grade);
    static void show_tone(Engine& e, std::span<const letter::Letter> letters,
                          const syllable::Syllable& s, std::uint8_t was_tone, std::size_t& from);
    static bool mark_horned(Engine& e, std::size_t& from);
    // For take_tone_back, `before` keys having been typed before the key. Whether the word of
    // every key before the last of them is known to have shown a mark.
    static bool showed_marks_before(const Engine& e, std::size_t before);
    // Whether the word with the key, shown literally, is the keys before it.
    static bool is_typed_with_key(const Engine& e, std::size_t before);
    // Whether the key may rewrite letters of the word shown in place: the facts hold, and
    // neither the word is literal nor may the doubled-key rule act.
    static bool rewrites_in_place(const Engine& e, const KeyStep& key);
    // Whether the facts were learnt of the word as it stands, the key having left the letters
    // as many as they were, each shown as one character.
    static bool facts_hold(const Engine& e, std::size_t before);
    // After a key that rewrote letters of the word shown in place, which still renders the
    // composition: whether the word shown is its raw keys.
    static void relearn_typed(Engine& e, bool shows_tone_or_mark);
};

}  // namespace lurvin_core::engine

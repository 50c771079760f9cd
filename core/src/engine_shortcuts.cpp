// A letter key's way through the engine: the key rules, then the shortcut stage of the change
// the key made, then, where no stage answers, the full way (engine.cpp).

#include "engine_shortcuts.hpp"

#include <algorithm>

#include "composer_rules.hpp"
#include "lurvin_core/inlining.hpp"
#include "lurvin_core/syllable.hpp"

namespace lurvin_core::engine {

namespace {

using letter::Letter;

// Whether normalization, given one more letter at the end of `l`, may change a letter before
// it. It moves marks only around a horned u: the o of "ưo" takes the horn once a letter follows
// the pair, and an open "ưo" after h, th, kh (a word of five letters at most) is written uơ. A
// word whose spelling is still judged must have no horned u at all, as its letters are judged
// as they stand.
bool normalization_reaches_back(const letter::Letters& l) {
    const std::size_t n = l.size();  // with the new letter
    if (n <= spell::CODED_LETTERS) {
        return syllable::may_normalize(std::span<const Letter>(l.data(), n - 1));
    }
    return syllable::is_horned_u(l[n - 3]) && l[n - 2].base == U'o' &&
           l[n - 2].mark == letter::NoMark;
}

}  // namespace

// Flattened: the key rules' glance and the stages, which serve nearly every key, are one
// function with it (the string's append included); the full way stays out of line.
LURVIN_INLINE(flatten) Output Engine::char_key(char32_t c) {
    // The word is edited (see backspace). A word is only ever restored at its end, so a letter
    // seldom finds one: told so, the compiler lays the letter's way out straight, which with the
    // usual answer below spares prose about 3 instructions a key.
    if (before_restore) [[unlikely]] {
        before_restore.reset();
    }
    const std::uint8_t was_sentence = sentence;
    const bool was_verbatim = verbatim_next;
    sentence = 0;
    verbatim_next = false;

    char32_t k = c;
    if (is_empty() && was_sentence == 2 && config.auto_capitalize && c >= U'a' && c <= U'z') {
        k = c - 32;
    }
    if (is_empty() && was_verbatim) {
        seed = composer::Composer::literal_from(U"");
        current = seed;
    }

    // `current` is the seed with every key so far applied, so only the new key goes on to it.
    // The first literal turn of the keys carries over unless there were none: a word given up
    // for good starts again from its literal seed. The rest of the engine still shows the word
    // before this key, for the doubled-key rule and the undo snapshot.
    const std::size_t before = keys.size();
    keys.push_back(k);
    const bool was_literal = current.literal;
    const std::uint8_t was_tone = current.tone;
    std::optional<std::size_t> undo = before == 0 ? std::nullopt : undo_at;
    const composer::Applied applied = composer::apply_key(current, k, config);
    if (!was_literal && current.literal && !undo) undo = before;
    bool impossible = false;
    if (facts_in_use()) {
        const composer::Change change = applied.change;
        const KeyStep step{k, before, was_tone};
        if (change == composer::Change::Appended) {
            std::size_t from = 0;
            if (Shortcuts::add_letter(*this, step, from, impossible)) {
                undo_at = undo;
                // Usually the application types the key by itself.
                if (shown.back() == c) [[likely]] {
                    return Output::pass_through();
                }
                return Output::replace(0, std::u32string(1, shown.back()));
            }
        } else if (change == composer::Change::Tone) {
            std::size_t from = applied.marked;
            if (Shortcuts::change_tone(*this, step, from)) {
                undo_at = undo;
                return Shortcuts::answer_in_place(*this, from);
            }
            if (from == Shortcuts::kKeysShow) [[unlikely]] {
                undo_at = undo;
                return Shortcuts::show_keys(*this, c);
            }
        } else if (change == composer::Change::Marks) {
            std::size_t from = applied.marked;
            if (Shortcuts::mark(*this, step, from)) {
                undo_at = undo;
                return Shortcuts::answer_in_place(*this, from);
            }
        } else if (change == composer::Change::ToneUndone) {
            std::size_t from = 0;
            if (Shortcuts::take_tone_back(*this, step, from)) {
                undo_at = undo;
                return Shortcuts::answer_grown(*this, from);
            }
        }
    }
    return full_way(c, k, before, was_literal, undo, impossible);
}

// Returned whole, so that the answer is built in the place of char_key's: an answer made in a
// variable of char_key, which returns other answers too, would be moved there.
Output Shortcuts::answer_in_place(const Engine& e, std::size_t from) {
    Output out;
    out.kind = Output::Kind::Replace;
    out.backspaces = e.shown.size() - from;  // the word shown is as long as before
    set_insert(out, std::u32string_view(e.shown).substr(from));
    return out;
}

Output Shortcuts::answer_grown(const Engine& e, std::size_t from) {
    Output out;
    out.kind = Output::Kind::Replace;
    out.backspaces = e.shown.size() - 1 - from;
    set_insert(out, std::u32string_view(e.shown).substr(from));
    return out;
}

void Shortcuts::learn_shown(Engine& e, std::u32string_view text) {
    // After a key, what is shown is what the composition renders to unless the raw keys are
    // shown instead.
    Engine::ShownFacts& f = e.facts_;
    const std::u32string_view keys = e.keys;
    f.known = true;
    f.shown_is_typed = is_concat(text, e.seed_text, keys);
    f.shown_is_typed_but_last =
        !keys.empty() && is_concat(text, e.seed_text, keys.substr(0, keys.size() - 1));
    f.keys_size = keys.size();
    f.coded = Coded::No;
    f.toned_at = 0;
}

bool Shortcuts::add_letter(Engine& e, const KeyStep& key, std::size_t& from,
                           bool& impossible) {
    const Engine::ShownFacts& f = e.facts_;
    const composer::Composer& current = e.current;
    const letter::Letters& l = current.letters;
    const std::size_t n = l.size();  // with the new letter
    const std::size_t before = key.before;
    if (f.keys_size != before) return false;
    // Without a tone every letter renders on its own; with one, its place may move.
    if (current.tone != 0) return false;
    const config::Config& config = e.config;
    const bool judged = config.spell_check && !current.literal && !current.mark_undone;
    // A Plain coded word has no horned u (see the facts above).
    const bool plain = f.coded == Coded::Plain;
    if (!current.literal && !(judged && plain) && normalization_reaches_back(l)) return false;
    const char32_t r = l.back().render(0);
    // Where the composition may not show, the raw keys show instead, which is the same text
    // only while the word shown is its raw keys. A word that cannot be Vietnamese takes the full
    // way, which gives it up, and so does a word too long to be coded (a capital abbreviation of
    // more letters).
    syllable::Syllable s;
    spell::LetterCodes codes = 0;
    if (judged) {
        if (n > spell::CODED_LETTERS) return false;
        if (plain) {
            s = syllable::parse_extended(l, f.syllable);
            const std::uint8_t code = spell::code_of(l.back());
            if (code == 0) return false;
            codes = f.codes | spell::LetterCodes{code} << (6 * (n - 1));
        } else {
            const std::optional<spell::LetterCodes> all = spell::letter_codes(l);
            if (!all) return false;
            s = syllable::parse(l);
            codes = *all;
        }
        const int grade = spell::check(l, s, codes, 0);
        if (!composition_may_show(grade, l, 0) &&
            (grade == spell::Impossible || !f.shown_is_typed || r != key.k)) {
            // The letters are judged as they stand (they have no horned u), as judge would.
            impossible = grade == spell::Impossible;
            return false;
        }
    }
    // The doubled-key rule acts only when neither the word shown nor the new text (shown and
    // the letter) is the raw keys before this one.
    bool text_is_typed_before = false;  // shown + r == seed_text + keys before this one
    if (before > 0) {
        // The key before is read where it is needed: most keys need it in neither place.
        text_is_typed_before = f.shown_is_typed_but_last && e.keys[before - 1] == r;
        if (!f.shown_is_typed && !text_is_typed_before && same_key(e.keys[before - 1], key.k)) {
            return false;
        }
    } else if (e.shown.size() + 1 == e.seed_text.size()) {
        return false;  // it would take a comparison to tell
    }
    from = e.shown.size();
    e.shown.push_back(r);
    Engine::ShownFacts& learnt = e.facts_;
    learnt.shown_is_typed = f.shown_is_typed && r == key.k;
    learnt.shown_is_typed_but_last = text_is_typed_before;
    learnt.keys_size = e.keys.size();
    learnt.coded = judged ? Coded::Plain : Coded::No;
    learnt.syllable = s;
    learnt.codes = codes;
    return true;
}

bool Shortcuts::change_tone(Engine& e, const KeyStep& key, std::size_t& from) {
    if (!rewrites_in_place(e, key)) return false;
    if (e.facts_.coded == Coded::No) return change_tone_uncoded(e, key.was_tone, from);
    // The letters of a coded word are as normalization leaves them.
    const std::span<const Letter> letters(e.current.letters);
    const syllable::Syllable& s = e.facts_.syllable;
    const std::uint8_t tone = e.current.tone;
    // The composition must stay shown: where raw keys show in its place, show_keys may answer.
    if (e.config.spell_check && !e.current.mark_undone) {
        const int grade = spell::check(letters, s, e.facts_.codes, tone);
        if (!composition_may_show(grade, letters, tone)) {
            if (raw_keys_show(e, grade)) from = kKeysShow;
            return false;
        }
    }
    show_tone(e, letters, s, key.was_tone, from);
    return true;
}

bool Shortcuts::raw_keys_show(const Engine& e, int grade) {
    // A word that cannot be Vietnamese is given up, with a snapshot, by the full way.
    return grade != spell::Impossible && e.current.tone != 0 && e.seed_text.empty();
}

// The raw keys in place of a composition the spelling does not allow yet ("acx", whose "ãc"
// more keys may mend). The composition shows a tone, which the keys, ASCII without a seed
// before them, do not: the word shown is not the composition, and nothing is known of it until
// the full way learns it again. Out of line, as few keys need it.
LURVIN_INLINE(noinline) Output Shortcuts::show_keys(Engine& e, char32_t c) {
    e.spell_failed = true;
    e.facts_.known = false;
    return e.emit_typed(e.keys, c);
}

// The tone of a word whose facts hold no parse and codes (one with a horned u, or whose
// spelling is not judged): they are made again. Out of line, as few words need it.
LURVIN_INLINE(noinline) bool Shortcuts::change_tone_uncoded(Engine& e, std::uint8_t was_tone,
                                                             std::size_t& from) {
    const letter::Letters& l = e.current.letters;
    const std::uint8_t tone = e.current.tone;
    const syllable::Syllable s = syllable::parse(l);
    letter::Letters room;
    const std::span<const Letter> letters = syllable::normalized(l, s, room);
    if (e.config.spell_check && !e.current.mark_undone) {
        const std::optional<spell::LetterCodes> codes = spell::letter_codes(letters);
        const int grade = codes ? spell::check(letters, s, *codes, tone)
                                : spell::check(letters, s, tone);
        if (!composition_may_show(grade, letters, tone)) {
            if (raw_keys_show(e, grade)) from = kKeysShow;
            return false;
        }
    }
    show_tone(e, letters, s, was_tone, from);
    return true;
}

// What change_tone shows: the word as it was but for the vowels that carried the tone
// `was_tone` and carry the new one, `letters` being the letters as shown (parsed as `s`).
void Shortcuts::show_tone(Engine& e, std::span<const Letter> letters, const syllable::Syllable& s,
                          std::uint8_t was_tone, std::size_t& from) {
    // Normalization does not look at the tone, so the letters render as before but for the
    // vowels that carried the old tone and carry the new one. The first of them is where the
    // word shown changes, as a vowel looks different in every tone.
    const std::size_t n = letters.size();
    const std::uint8_t tone = e.current.tone;
    const config::ToneStyle style = e.config.tone_style;
    const std::size_t was_at = syllable::tone_position(letters, s, was_tone, style);
    const std::size_t now_at = syllable::tone_position(letters, s, tone, style);
    if (was_at < n) e.shown[was_at] = letters[was_at].render(0);
    if (now_at < n) e.shown[now_at] = letters[now_at].render(tone);
    from = std::min(was_at, now_at);
    // The letters, and so their parse and codes, are as they were.
    relearn_typed(e, tone != 0);
    e.facts_.toned_at = e.keys.size();
}

bool Shortcuts::mark(Engine& e, const KeyStep& key, std::size_t& from) {
    if (!rewrites_in_place(e, key)) return false;
    Engine::ShownFacts& f = e.facts_;
    const letter::Letters& l = e.current.letters;
    const std::size_t n = l.size();
    // With a tone its vowel may move.
    if (n > spell::CODED_LETTERS || e.current.tone != 0) return false;
    if (syllable::may_normalize(l)) return mark_horned(e, from);
    // Marks other than the horn of a u leave the parse as it was.
    // Marks only add: without a horned u now, the word had none before either.
    const bool plain = f.coded == Coded::Plain;
    const syllable::Syllable s = plain ? f.syllable : syllable::parse(l);
    spell::LetterCodes codes = 0;
    const bool judged = e.config.spell_check && !e.current.mark_undone;
    if (judged) {
        if (plain) {
            // The codes of the letters before the first marked one stay.
            const spell::LetterCodes kept = (spell::LetterCodes{1} << (6 * from)) - 1;
            codes = f.codes & kept;
            for (std::size_t i = from; i < n; ++i) {
                codes |= spell::LetterCodes{spell::code_of(l[i])} << (6 * i);
            }
        } else {
            const std::optional<spell::LetterCodes> all = spell::letter_codes(l);
            if (!all) return false;
            codes = *all;
        }
        if (!composition_may_show(spell::check(l, s, codes, 0), l, 0)) return false;
    }
    // Without a tone every letter renders on its own: the word shown changes from the first
    // marked letter, which now shows its mark.
    for (std::size_t i = from; i < n; ++i) e.shown[i] = l[i].render(0);
    f.coded = judged ? Coded::Plain : Coded::No;
    f.syllable = s;
    f.codes = codes;
    relearn_typed(e, true);
    return true;
}

// mark for a word with a horned u, whose letters are shown normalized. Out of line: few keys
// give a horn, and the stages of the others need not keep room for it.
LURVIN_INLINE(noinline) bool Shortcuts::mark_horned(Engine& e, std::size_t& from) {
    const letter::Letters& l = e.current.letters;
    const std::size_t n = l.size();
    // A mark may change the parse only of a word that starts with "qu" or "gi" ("qu" is an
    // initial, "qư" is not): elsewhere it is the one the facts hold, if they do. Normalization
    // may move marks within the nucleus ("thưo" is written "thuơ").
    Engine::ShownFacts& f = e.facts_;
    const syllable::Syllable s = f.coded != Coded::No && l[0].base != U'q' && l[0].base != U'g'
                                     ? f.syllable
                                     : syllable::parse(l);
    letter::Letters room(l);
    const bool normalized = syllable::normalize(std::span<Letter>(room.data(), n), s);
    const std::span<const Letter> letters(room.data(), n);
    const bool judged = e.config.spell_check && !e.current.mark_undone;
    spell::LetterCodes codes = 0;
    if (judged) {
        const std::optional<spell::LetterCodes> all = spell::letter_codes(letters);
        if (!all) return false;
        if (!composition_may_show(spell::check(letters, s, *all, 0), letters, 0)) return false;
        codes = *all;
    }
    // Without a tone every letter renders on its own. The word shown changes from the first
    // marked letter or the first letter of the nucleus, whichever comes first, unless that
    // letter looks as before.
    std::size_t first = std::min(from, static_cast<std::size_t>(s.vowel_begin));
    while (first < n && e.shown[first] == letters[first].render(0)) ++first;
    for (std::size_t i = first; i < n; ++i) e.shown[i] = letters[i].render(0);
    from = first;
    // A word with a horned u is judged as normalized, which is as it stands unless
    // normalization changed a letter.
    f.coded = judged && !normalized ? Coded::Horned : Coded::No;
    f.syllable = s;
    f.codes = codes;
    relearn_typed(e, true);
    return true;
}

// A tone key pressed again ("aacss"): the composer took the tone off, typed the key as a plain
// letter and made the word literal, which judges no spelling and renders every letter on its
// own, unnormalized. So the word shows its letters without the tone, a horned u's marks where
// they were typed, and the key. No snapshot is taken, as a literal word is never given up.
bool Shortcuts::take_tone_back(Engine& e, const KeyStep& key, std::size_t& from) {
    const Engine::ShownFacts& f = e.facts_;
    const letter::Letters& l = e.current.letters;
    const std::size_t n = l.size() - 1;  // the letters before the key
    const std::size_t before = key.before;
    if (f.keys_size != before || e.shown.size() != n) return false;
    std::size_t first = 0;
    while (first < n && e.shown[first] == l[first].render(0)) ++first;
    if (first == n) return false;  // not while a tone shows
    // The doubled-key rule acts only after the same key, where neither the word shown nor the
    // new text is the keys before this one, and the keys before that one showed as typed.
    if (before > 0 && !f.shown_is_typed && same_key(e.keys[before - 1], key.k) &&
        !showed_marks_before(e, before) && !is_typed_with_key(e, before)) {
        return false;
    }
    from = first;
    for (std::size_t i = first; i < n; ++i) e.shown[i] = l[i].render(0);
    e.shown.push_back(l[n].render(0));
    learn_shown(e, e.shown);
    return true;
}

bool Shortcuts::showed_marks_before(const Engine& e, std::size_t before) {
    // Where the other press only set the tone, the word showed the same letters before it, in
    // another tone: with a mark among them, it was not its keys, which are ASCII.
    if (e.facts_.toned_at != before || !e.seed_text.empty()) return false;
    const letter::Letters& l = e.current.letters;
    return std::any_of(l.begin(), l.end() - 1, [](const Letter& x) { return x.render(0) >= 0x80; });
}

bool Shortcuts::is_typed_with_key(const Engine& e, std::size_t before) {
    const letter::Letters& l = e.current.letters;
    const std::u32string_view seed = e.seed_text;
    if (seed.size() + before != l.size()) return false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const char32_t typed = i < seed.size() ? seed[i] : e.keys[i - seed.size()];
        if (l[i].render(0) != typed) return false;
    }
    return true;
}

bool Shortcuts::rewrites_in_place(const Engine& e, const KeyStep& key) {
    if (!facts_hold(e, key.before) || e.current.literal) return false;
    // The doubled-key rule acts only on a word shown otherwise than typed.
    return key.before == 0 || e.facts_.shown_is_typed || !same_key(e.keys[key.before - 1], key.k);
}

bool Shortcuts::facts_hold(const Engine& e, std::size_t before) {
    return e.facts_.keys_size == before && e.shown.size() == e.current.letters.size();
}

void Shortcuts::relearn_typed(Engine& e, bool shows_tone_or_mark) {
    Engine::ShownFacts& f = e.facts_;
    f.keys_size = e.keys.size();
    // The keys are ASCII: with nothing before them, a word showing a tone or a mark is not
    // typed as it stands.
    if (shows_tone_or_mark && e.seed_text.empty()) {
        f.shown_is_typed = false;
        f.shown_is_typed_but_last = false;
        return;
    }
    const Coded coded = f.coded;
    learn_shown(e, e.shown);
    f.coded = coded;
}

std::optional<std::string_view> Engine::stale_fact() const {
    const ShownFacts& f = facts_;
    if (!f.known) return std::nullopt;
    const std::u32string_view all = keys;
    if (f.keys_size != keys.size()) return "the number of keys";
    if (spell_failed) return "known while the raw keys show in place of the composition";
    letter::Letters letters = current.letters;
    if (!current.literal) syllable::normalize(letters);
    if (syllable::render(letters, current.tone, config.tone_style) != shown) {
        return "the word shown is what its composition renders to";
    }
    if (f.shown_is_typed != is_concat(shown, seed_text, all)) return "the word shown is typed";
    if (f.shown_is_typed_but_last !=
        (!all.empty() && is_concat(shown, seed_text, all.substr(0, all.size() - 1)))) {
        return "the word shown is typed but the last key";
    }
    if (f.toned_at > keys.size()) return "the keys at which only the tone changed";
    if (f.toned_at == keys.size() && !keys.empty()) {
        Engine earlier = word_copy();
        earlier.keys.pop_back();
        const std::u32string text = earlier.rebuild();
        letter::Letters before = earlier.current.letters;
        syllable::normalize(before);
        if (earlier.current.literal || earlier.current.letters != current.letters ||
            syllable::render(before, earlier.current.tone, config.tone_style) != text) {
            return "the last key only changed the tone of the composition shown";
        }
    }
    if (f.coded != ShownFacts::Coded::No) {
        const letter::Letters& l = current.letters;
        if (f.coded == ShownFacts::Coded::Plain && syllable::may_normalize(l)) {
            return "a Plain coded word has no horned u";
        }
        if (f.coded == ShownFacts::Coded::Horned &&
            (!syllable::may_normalize(l) || current.literal || letters != l)) {
            return "a Horned coded word has a horned u that normalization leaves as it is";
        }
        if (f.syllable != syllable::parse(l)) return "the parse of the letters";
        const std::optional<spell::LetterCodes> codes = spell::letter_codes(l);
        if (!codes || *codes != f.codes) return "the codes of the letters";
    }
    return std::nullopt;
}

}  // namespace lurvin_core::engine

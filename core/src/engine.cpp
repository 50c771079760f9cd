#include "lurvin_core/engine.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include "lurvin_core/inlining.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_core::engine {

namespace {

// Escapes as in source code: the quote in use, backslash, control characters; printable
// characters, accented letters included, are written as themselves.
void append_escaped(std::string& out, char32_t c, char32_t quote) {
    switch (c) {
        case U'\n': out += "\\n"; return;
        case U'\r': out += "\\r"; return;
        case U'\t': out += "\\t"; return;
        case U'\\': out += "\\\\"; return;
        case U'\0': out += "\\0"; return;
        default: break;
    }
    if (c == quote) {
        out += '\\';
        out += static_cast<char>(c);
        return;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)) {
        std::array<char, 16> buf{};
        std::snprintf(buf.data(), buf.size(), "\\u{%x}", static_cast<unsigned>(c));
        out += buf.data();
        return;
    }
    out += text::to_utf8(c);
}

constexpr std::array<std::string_view, 6> kKeyNames = {"Char",  "Backspace", "Boundary",
                                                       "Abort", "Escape",    "Verbatim"};
constexpr std::array<std::string_view, 3> kOutputNames = {"PassThrough", "Replace",
                                                          "ReplaceThenKey"};

}  // namespace

std::string debug_text(Key key) {
    std::string out(kKeyNames[static_cast<std::size_t>(key.kind())]);
    if (key.is_char()) {
        out += "('";
        append_escaped(out, key.ch(), U'\'');
        out += "')";
    }
    return out;
}

std::string debug_text(const Output& o) {
    std::string out(kOutputNames[static_cast<std::size_t>(o.kind)]);
    if (o.kind == Output::Kind::PassThrough) return out;
    out += " { backspaces: ";
    out += std::to_string(o.backspaces);
    out += ", insert: \"";
    for (char32_t c : o.insert) append_escaped(out, c, U'"');
    out += "\" }";
    return out;
}

}  // namespace lurvin_core::engine

// ---------------------------------------------------------------------------------------------
// The engine.

#include <algorithm>
#include <utility>

#include "lurvin_core/letter.hpp"
#include "lurvin_core/spell.hpp"
#include "lurvin_core/syllable.hpp"
#include "lurvin_core/unicode.hpp"

#include "engine_shortcuts.hpp"

namespace lurvin_core::engine {

namespace {

using config::Method;
using letter::Letter;

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_letter_or_digit(char32_t c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || unicode::is_alphabetic(c) ||
           unicode::is_numeric(c);
}

bool has_vowel(const letter::Letters& letters) {
    return std::any_of(letters.begin(), letters.end(), [](const Letter& l) { return l.is_vowel(); });
}

// The letters as the spelling check and rendering see them: normalized unless literal.
letter::Letters checked_letters(const composer::Composer& c) {
    letter::Letters letters = c.letters;
    if (!c.literal) syllable::normalize(letters);
    return letters;
}

std::u32string_view view(const Text& t) { return {t.data(), t.size()}; }

// `s` becomes `text`, a word's few characters: appended one by one into the room `s` keeps,
// where a general assignment takes the long way.
void assign_short(std::u32string& s, std::u32string_view text) {
    s.clear();
    for (char32_t c : text) s.push_back(c);
}

// `from` into `to`, for a caller that overwrites `from` next: the two change places, unless
// `from` has the room of a long word (a key held down, a pasted identifier) that `to` has not:
// then it is copied, so that `from` keeps its room for the words to come instead of growing it
// again key by key.
LURVIN_INLINE(always_inline) inline void take_text(std::u32string& from, std::u32string& to) {
    constexpr std::size_t kLong = 32;  // characters: as many as a Text holds on the stack
    if (from.capacity() <= kLong || to.capacity() >= from.capacity()) {
        to.swap(from);
    } else {
        to = from;
    }
}

// composer::Composer::literal_from(text) in place, into two compositions at once: the letter
// lists keep their room, and each letter is made once.
void make_literal(std::u32string_view text, composer::Composer& c, composer::Composer& d) {
    const std::size_t n = text.size();
    c.letters.resize_for_overwrite(n);
    d.letters.resize_for_overwrite(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Letter l(text[i]);
        c.letters[i] = l;
        d.letters[i] = l;
    }
    for (composer::Composer* x : {&c, &d}) {
        x->literal = true;
        x->mark_undone = false;
        x->caps_stroke_undone = false;
        x->tone = 0;
    }
}

void render(const letter::Letters& letters, std::uint8_t tone, config::ToneStyle style, Text& out) {
    out.resize_for_overwrite(letters.size());
    syllable::render_into(letters, tone, style, std::span<char32_t>(out.data(), out.size()));
}

}  // namespace

// What the spelling guard makes of a replay.
enum class Guard : std::uint8_t {
    Keep,    // the composition stands
    Raw,     // not valid yet: the raw keys are shown, the composition is kept
    GiveUp,  // cannot become Vietnamese: the word turns literal for good
};

// What the spelling guard makes of a composition of a word's seed and keys.
struct Judgement {
    Guard guard = Guard::Keep;
    bool raw_differs = false;  // the raw keys are not what the composition renders to
    // The spelling was judged on the letters as they stand (no horned u), and coded: their
    // parse and codes, for the facts of the word shown.
    bool coded = false;
    syllable::Syllable syllable;
    spell::LetterCodes codes = 0;
};

// One replay of a word's seed and keys, before an engine takes it in.
struct Replay {
    composer::Composer c;
    std::optional<std::size_t> undo_at;
    Judgement judgement;
};

namespace {

// Renders the composition `c` of the seed and `keys` into `text` and guards its spelling: the
// raw keys replace a composition that is not valid.
Judgement judge(const composer::Composer& c, std::u32string_view seed_text,
                std::u32string_view keys, const config::Config& config, Text& text) {
    // As the spelling check and rendering see the letters: normalized unless literal, parsed
    // once for both.
    const syllable::Syllable s = syllable::parse(c.letters);
    letter::Letters room;
    const std::span<const Letter> letters =
        c.literal ? std::span<const Letter>(c.letters) : syllable::normalized(c.letters, s, room);
    text.resize_for_overwrite(letters.size());
    syllable::render_into(letters, s, c.tone, config.tone_style,
                          std::span<char32_t>(text.data(), text.size()));

    Judgement j;
    if (config.spell_check && !c.literal && !c.mark_undone) {
        const std::optional<spell::LetterCodes> codes = spell::letter_codes(letters);
        const int grade = codes ? spell::check(letters, s, *codes, c.tone)
                                : spell::check(letters, s, c.tone);
        if (codes && letters.data() == c.letters.data()) {
            j.coded = true;
            j.syllable = s;
            j.codes = *codes;
        }
        if (!composition_may_show(grade, letters, c.tone)) {
            if (grade == spell::Impossible) {
                j.guard = Guard::GiveUp;
            } else {
                j.guard = Guard::Raw;
                j.raw_differs = !is_concat(view(text), seed_text, keys);
            }
            text.assign(seed_text.begin(), seed_text.end());
            text.append(keys);
        }
    }
    return j;
}

// The composition of the seed and `keys` into `c`; returns the key that first made it literal.
std::optional<std::size_t> compose(const composer::Composer& seed, std::u32string_view keys,
                                   const config::Config& config, composer::Composer& c) {
    // Room for every key at once (a shortcut key adds two letters), so a long word is not
    // moved again while its keys are applied.
    c.letters.reserve(seed.letters.size() + 2 * keys.size());
    c = seed;
    std::optional<std::size_t> undo_at;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool was_literal = c.literal;
        c.apply(keys[i], config);
        if (!was_literal && c.literal && !undo_at) undo_at = i;
    }
    return undo_at;
}

// Replays the whole word from its seed without touching an engine; `text` receives the word to
// show.
Replay replay(const composer::Composer& seed, std::u32string_view seed_text,
              std::u32string_view keys, const config::Config& config, Text& text) {
    Replay r;
    r.undo_at = compose(seed, keys, config, r.c);
    r.judgement = judge(r.c, seed_text, keys, config, text);
    return r;
}

}  // namespace

Engine::Engine(config::Config c) : config(std::move(c)) {}

void Engine::reset() {
    reset_word();
    history.clear();
}

Engine Engine::word_copy() const {
    Engine e(config);
    copy_word_to(e);
    return e;
}

void Engine::copy_word_to(Engine& e) const {
    // Assigned, so that `e` keeps the room of its texts and letter lists.
    static_cast<Word&>(e) = *this;
    e.config = config;
    e.full_way_only = full_way_only;
    e.facts_.known = false;
}

Engine Engine::literal_word(std::u32string_view text) const {
    Engine e(config);
    e.full_way_only = full_way_only;
    e.seed = composer::Composer::literal_from(text);
    e.seed_text = text;
    e.current = e.seed;
    e.shown = text;
    return e;
}

void Engine::become_literal(std::u32string_view text) {
    // `text` is never one of this engine's own buffers, which are cleared first.
    reset_word();
    seed = composer::Composer::literal_from(text);
    seed_text.assign(text);
    current = seed;
    shown.assign(text);
    facts_.known = false;  // learnt of the empty word
}

Output Engine::emit(std::u32string_view text, std::optional<char32_t> key) {
    return key ? emit_typed(text, *key) : emit_deleted(text);
}

// emit for a key typed and for a Backspace. The key travels as a plain character: an optional
// one is assembled in memory and read back whole, which stalls the processor on every key.
Output Engine::emit_typed(std::u32string_view text, char32_t key) {
    const std::size_t n = text::common_prefix(shown, text);
    // Usually the application types the key by itself.
    if (n == shown.size() && text.size() == n + 1 && text[n] == key) {
        shown.push_back(key);
        return Output::pass_through();
    }
    return replace_shown(text, n);
}

Output Engine::emit_deleted(std::u32string_view text) {
    const std::size_t n = text::common_prefix(shown, text);
    // Usually the application deletes the last character by itself.
    if (n + 1 == shown.size() && text.size() == n) {
        shown.pop_back();
        return Output::pass_through();
    }
    return replace_shown(text, n);
}

Output Engine::replace_shown(std::u32string_view text, std::size_t n) {
    // Built in its place: the insert is written once, into the answer's own string.
    Output out;
    out.kind = Output::Kind::Replace;
    out.backspaces = shown.size() - n;
    const std::u32string_view insert = text.substr(n);
    set_insert(out, insert);
    // `text` begins with the first n characters of `shown` (and is never `shown` itself).
    shown.resize(n);
    shown.append(insert);
    return out;
}

std::u32string Engine::rebuild() {
    Text text;
    rebuild_into(text);
    return std::u32string(view(text));
}

void Engine::rebuild_into(Text& text) {
    facts_.known = false;
    Replay r = replay(seed, seed_text, keys, config, text);
    current = std::move(r.c);
    settle(r.judgement, r.undo_at, view(text));
}

// Field by field, as it comes before every word given up (one key in eighteen of random keys):
// the seed's text and the keys, which settle replaces right after, change places with the
// snapshot's old ones instead of being copied. Made in a box kept from an earlier snapshot where
// there is one. The composition is built again without the key only when a Backspace brings the
// snapshot back, which is rare, with the options of the snapshot as a replay now would, and so
// is the word shown where it was the raw keys. The box has no snapshot and no before_restore
// (neither has the word: it has none yet, and a key drops the other).
LURVIN_INLINE(noinline) void Engine::keep_snapshot(std::size_t count, bool shown_is_typed) {
    Box<Engine> box = spare_.take(config);
    Engine& b = *box;
    b.undo_at = undo_at;
    b.seed.assign_keeping_room(seed);
    // Swapped only for as much room: a long word (a key held down) would otherwise hand its
    // room to the snapshot and grow it again key by key.
    if (!seed_text.empty() || !b.seed_text.empty()) take_text(seed_text, b.seed_text);
    take_text(keys, b.keys);
    b.keys.pop_back();
    b.current.letters.clear();  // composed when a Backspace brings it back
    if (shown_is_typed) {
        b.shown.clear();  // the seed's text and the keys: made again by a Backspace
    } else {
        assign_short(b.shown, shown);
    }
    b.snapshot.reset();
    b.before_restore.reset();
    b.spell_failed = spell_failed;
    b.verbatim_next = verbatim_next;
    b.sentence = sentence;
    b.config = config;
    b.full_way_only = full_way_only;
    b.facts_.known = false;
    snapshot.emplace();
    snapshot->count = count;
    snapshot->engine = std::move(box);
    snapshot->shown_is_typed = shown_is_typed;
}

void Engine::settle(const Judgement& j, const std::optional<std::size_t>& undo,
                    std::u32string_view text) {
    undo_at = undo;
    spell_failed = j.guard == Guard::Raw && j.raw_differs;
    if (j.guard == Guard::GiveUp) {
        // Given up for good: the rest of the word is typed as it comes. Every field of the
        // seed, its text, the keys and the composition is written, whatever they held.
        make_literal(text, current, seed);
        assign_short(seed_text, text);
        keys.clear();
    }
}

void Engine::reparse_seed() {
    letter::Letters letters;
    std::uint8_t tone = 0;
    for (char32_t ch : seed_text) {
        const auto parsed = Letter::parse(ch);
        if (!parsed) return;
        if (parsed->second != 0) {
            if (tone != 0) return;
            tone = parsed->second;
        }
        letters.push_back(parsed->first);
    }
    letter::Letters normalized = letters;
    syllable::normalize(normalized);
    if (spell::check(normalized, tone) != spell::Valid) return;
    Text text;
    render(normalized, tone, config.tone_style, text);
    if (view(text) != seed_text) return;
    seed.letters = std::move(letters);
    seed.tone = tone;
    seed.literal = false;
    seed.caps_stroke_undone = false;
}

void Engine::resume(std::u32string_view text) {
    reset();
    if (text.empty() || config.charset == charset::Charset::Tcvn3 ||
        config.charset == charset::Charset::Vni) {
        return;
    }
    if (!std::all_of(text.begin(), text.end(), is_letter_or_digit)) return;
    if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; })) {
        keys.assign(text);
        rebuild();
        shown.assign(text);
        return;
    }
    seed = composer::Composer::literal_from(text);
    seed_text.assign(text);
    reparse_seed();
    current = seed;
    shown.assign(text);
    facts_.known = false;  // learnt of the empty word
}

Output Engine::process_control_key(Key key) {
    switch (key.kind()) {
        case Key::Kind::Abort: reset(); return Output::pass_through();
        case Key::Kind::Escape: return escape();
        case Key::Kind::Verbatim: return verbatim();
        case Key::Kind::Boundary: return end_word(std::nullopt);
        case Key::Kind::Backspace: return backspace();
        case Key::Kind::Char: break;  // process_other_char's
    }
    return Output::pass_through();
}

Output Engine::escape() {
    const std::u32string raw = typed();
    if (config.esc_restore && !shown.empty() && shown != raw) {
        const std::size_t count = shown.size();
        become_literal(raw);
        return Output::replace(count, raw);
    }
    reset();
    return Output::pass_through();
}

Output Engine::verbatim() {
    if (!config.ctrl_verbatim) return Output::pass_through();
    if (is_empty()) {
        verbatim_next = true;
        return Output::pass_through();
    }
    const std::u32string raw = typed();
    const std::u32string old = std::move(shown);
    become_literal(raw);
    if (raw == old) return Output::pass_through();
    return Output::replace(old.size(), raw);
}

Output Engine::backspace() {
    sentence = 0;
    if (is_empty()) {
        // Back over the spaces after the previous word: once they are gone, that word is the
        // one being edited again.
        if (!history.empty()) {
            HistoryEntry& last = history.back();
            const std::size_t before = last.spaces;
            if (last.spaces > 0) --last.spaces;
            if (before <= 1) {
                Engine word = std::move(last.engine);
                history.pop_back();
                auto kept = std::move(history);
                // The word keeps what it was before an English restoration: committed again
                // unchanged, a Vietnamese word after it may still put it back. Any edit of it
                // drops that (below and in char_key).
                *this = std::move(word);
                history = std::move(kept);
                facts_.known = false;  // learnt of the word before it was committed
            }
        }
        return Output::pass_through();
    }
    // Putting back an earlier restoration would undo this edit.
    before_restore.reset();

    if (snapshot && shown.size() == snapshot->count + 1) {
        // Right after the key that made the word impossible: bring back the word before it.
        Engine back = std::move(*snapshot->engine);
        compose(back.seed, back.keys, back.config, back.current);
        std::u32string old = std::move(shown);
        auto kept = std::move(history);
        config::Config cfg = std::move(config);
        std::u32string text =
            snapshot->shown_is_typed ? back.seed_text + back.keys : std::move(back.shown);
        *this = std::move(back);
        facts_.known = false;  // learnt of the word before the snapshot's key
        history = std::move(kept);
        config = std::move(cfg);
        shown = std::move(old);
        return emit_deleted(text);
    }

    // When the screen does not show the composition (raw keys after a failed spelling, or a
    // resumed word such as "vieetj" whose keys compose to "việt"), the screen is the truth:
    // take off its last character, not the last letter of the composition.
    Text text;
    const bool screen_differs =
        spell_failed ||
        (render(checked_letters(current), current.tone, config.tone_style, text),
         view(text) != shown);
    if (screen_differs) {
        seed_text.assign(shown, 0, shown.size() - 1);
        seed = composer::Composer::literal_from(seed_text);
        reparse_seed();
    } else {
        composer::Composer c;
        c.letters = checked_letters(current);
        // The tone goes with the letter that shows it: deleting that letter is how a wrong
        // tone is taken back ("việt" -> "việ" -> "vi"), and it must not jump to another vowel.
        const bool tone_goes =
            syllable::tone_position(c.letters, current.tone, config.tone_style) + 1 ==
            c.letters.size();
        c.letters.pop_back();
        c.tone = has_vowel(c.letters) && !tone_goes ? current.tone : 0;
        c.literal = current.literal;
        c.mark_undone = current.mark_undone;
        render(c.letters, c.tone, config.tone_style, text);
        seed_text.assign(view(text));
        seed = std::move(c);
        if (seed.literal) reparse_seed();
    }
    keys.clear();
    rebuild_into(text);
    Output out = emit_deleted(view(text));
    if (current.letters.empty()) {
        const std::uint8_t s = sentence;
        reset_word();
        sentence = s;
    }
    return out;
}

// The rest of char_key where no shortcut applies: the key is judged with the whole word, out of
// line so that the shortcuts do not pay for its room.
LURVIN_INLINE(noinline) Output Engine::full_way(char32_t c, char32_t k, std::size_t before,
                                          bool was_literal, const std::optional<std::size_t>& undo,
                                          bool impossible) {
    if (impossible && facts_.shown_is_typed && k == c) return give_up_typed(c, was_literal, undo);
    Text text;
    Judgement judgement;
    if (impossible) {
        // What judge gives a word that cannot be Vietnamese: its raw keys, given up.
        judgement.guard = Guard::GiveUp;
        text.assign(seed_text.begin(), seed_text.end());
        text.append(keys);
    } else {
        judgement = judge(current, seed_text, keys, config, text);
    }

    // A key typed twice in a row gives back the plain letters and one copy of the key when
    // its first press transformed a plain word ("dtdd" -> "dtd", "ff" -> "f" with shortcuts),
    // unless the key rules already cancelled it themselves.
    // It can only act when neither the word shown nor the new text is the raw keys before this
    // one (the plain letters it would give back): a cheap test that spares the replay of long
    // literal runs, such as a key held down.
    const std::u32string_view keys_before = std::u32string_view(keys).substr(0, before);
    if (before > 0 && same_key(keys[before - 1], k) && !is_concat(shown, seed_text, keys_before) &&
        !is_concat(view(text), seed_text, keys_before)) {
        const std::u32string_view earlier = keys_before.substr(0, before - 1);
        Text plain;
        replay(seed, seed_text, earlier, config, plain);
        if (is_concat(view(plain), seed_text, earlier)) {
            plain.push_back(keys[before - 1]);
            if (shown != view(plain) && view(text) != view(plain)) {
                std::u32string old = std::move(shown);
                become_literal(view(plain));
                shown = std::move(old);
                return emit_typed(view(plain), c);
            }
        }
    }

    // The key that makes the word impossible keeps the engine as it was before it, once.
    if (judgement.guard == Guard::GiveUp && !was_literal && !snapshot) {
        keep_snapshot(text.empty() ? 0 : text.size() - 1, false);
    }
    settle(judgement, undo, view(text));
    facts_.known = false;
    if (!spell_failed) {
        Shortcuts::learn_shown(*this, view(text));
        if (judgement.coded && judgement.guard != Guard::GiveUp) {
            facts_.coded = ShownFacts::Coded::Plain;
            facts_.syllable = judgement.syllable;
            facts_.codes = judgement.codes;
        }
    }
    return emit_typed(view(text), c);
}

// full_way of a key that made the word impossible (as the add-letter stage found) where the word
// shown is its raw keys and the key is typed as itself: what the give-up shows, the raw keys, is
// the word shown and the key, which the application types. Nothing is rendered or compared, and
// the doubled-key rule, which acts only on a word shown otherwise than typed, is passed by.
Output Engine::give_up_typed(char32_t c, bool was_literal, const std::optional<std::size_t>& undo) {
    if (!was_literal && !snapshot) keep_snapshot(shown.size(), true);
    shown.push_back(c);
    Judgement judgement;
    judgement.guard = Guard::GiveUp;
    settle(judgement, undo, shown);
    // The word is now its literal seed alone, shown as typed.
    facts_.known = true;
    facts_.shown_is_typed = true;
    facts_.shown_is_typed_but_last = false;
    facts_.keys_size = 0;
    facts_.coded = ShownFacts::Coded::No;
    facts_.toned_at = 0;
    return Output::pass_through();
}

void apply(std::u32string& screen, Key key, const Output& out) {
    if (out.kind == Output::Kind::PassThrough) {
        if (key.is_char()) {
            screen.push_back(key.ch());
        } else if (key == Key::backspace() && !screen.empty()) {
            screen.pop_back();
        }
        return;
    }
    screen.resize(screen.size() - std::min(out.backspaces, screen.size()));
    screen += out.insert;
    if (out.kind == Output::Kind::ReplaceThenKey && key.is_char()) screen.push_back(key.ch());
}

std::u32string simulate(Engine& engine, std::u32string_view keys) {
    std::u32string screen;
    for (char32_t ch : keys) {
        const Key key = ch == 0x08 ? Key::backspace()
                        : ch == 0x1B ? Key::escape()
                                     : Key::character(ch);
        apply(screen, key, engine.process(key));
    }
    return screen;
}

}  // namespace lurvin_core::engine

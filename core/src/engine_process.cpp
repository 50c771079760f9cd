#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "lurvin_core/charset.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/inlining.hpp"

namespace lurvin_core::engine {

namespace {

// Restates a Unicode edit of `old` (the word as it stood) as an edit of its legacy bytes,
// written into `out` in place. Inline: the call it saves a key that changes the word is worth
// more than the registers its room costs a key let through.
LURVIN_INLINE(always_inline) inline void to_legacy(Output& out, std::u32string_view old, Key key,
                                             charset::Charset cs) {
    if (out.kind == Output::Kind::PassThrough) {
        // A Backspace in the word: the engine's own deletion of its last letter.
        out.kind = Output::Kind::Replace;
        out.backspaces = 1;
        out.insert.clear();
    }
    // The new word is the old one but its last `gone` characters, followed by the insert.
    // Deletions that reach past the word fall on text the engine does not hold (spaces and
    // punctuation before it), which is the same in every charset; they pass on as counted.
    const std::size_t gone = std::min(out.backspaces, old.size());
    const std::size_t beyond = out.backspaces - gone;
    const std::size_t backspaces =
        charset::restate_edit(old.substr(old.size() - gone), out.insert, cs) + beyond;
    const std::u32string& insert = out.insert;
    if (out.kind != Output::Kind::ReplaceThenKey) {
        const bool app_deletes =
            key.kind() == Key::Kind::Backspace && backspaces == 1 && insert.empty();
        const bool app_types =
            key.is_char() && backspaces == 0 && insert.size() == 1 && insert.front() == key.ch();
        if (app_deletes || app_types) {
            out = Output::pass_through();
            return;
        }
    }
    out.backspaces = backspaces;
}

// Whether the Unicode answer `out` to `key`, given while the word held `old_size` characters,
// reads otherwise in legacy bytes. An answer that lets the key through lets the host type it,
// in any charset; but the letter of the word that a Backspace deletes may be two characters.
// Judged by the word before the key: a Backspace that removes the last letter leaves no word
// behind, yet that letter may still be two characters on screen.
bool needs_restating(const Output& out, Key key, std::size_t old_size) {
    return out.kind != Output::Kind::PassThrough || (key == Key::backspace() && old_size != 0);
}

// Engine::process_legacy for a word longer than the room it keeps on the stack: a key held
// down, a pasted identifier.
LURVIN_INLINE(noinline) Output process_legacy_long(Engine& engine, Key key) {
    const std::u32string old = engine.shown;
    Output out = engine.process_unicode(key);
    if (needs_restating(out, key, old.size())) to_legacy(out, old, key, engine.config.charset);
    return out;
}

// Copies `n` characters, at most 16, without a call: most words of prose are copied in two
// moves of a fixed size that overlap, in the way of a memcpy of a few bytes.
void copy_short(const char32_t* from, std::size_t n, char32_t* to) {
    if (n < 4) {
        if (n == 0) return;
        // One to three: the first, the middle and the last, some of them the same.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    } else if (n < 8) {
        std::memcpy(to, from, 4 * sizeof(char32_t));
        std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(char32_t));
    } else {
        std::memcpy(to, from, 8 * sizeof(char32_t));
        std::memcpy(to + n - 8, from + n - 8, 8 * sizeof(char32_t));
    }
}

constexpr std::size_t kRoom = 16;  // as many as copy_short copies

// Engine::process_legacy for a word of at most kRoom characters.
Output process_legacy_short(Engine& engine, Key key) {
    // The word as it stood before the key, for the answers that change it: copied into room
    // on the stack.
    const std::size_t size = engine.shown.size();
    std::array<char32_t, kRoom> word;
    copy_short(engine.shown.data(), size, word.data());
    // Every way returns `out` itself, so that the answer is built in its place and never moved.
    Output out = engine.process_unicode(key);
    if (needs_restating(out, key, size)) {
        to_legacy(out, std::u32string_view(word.data(), size), key, engine.config.charset);
    }
    return out;
}

}  // namespace

// Out of line, so that a key in Unicode does not pay for the room of the word kept here.
LURVIN_INLINE(noinline) Output Engine::process_legacy(Key key) {
    if (shown.size() > kRoom) return process_legacy_long(*this, key);
    return process_legacy_short(*this, key);
}

}  // namespace lurvin_core::engine

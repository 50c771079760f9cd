#include <algorithm>
#include <array>
#include <optional>

#include "lurvin_core/charset.hpp"
#include "lurvin_core/engine.hpp"

namespace lurvin_core::engine {

namespace {

std::u32string_view view(const Text& t) { return {t.data(), t.size()}; }

// The length of the common beginning of two texts; inline, for the few characters of a
// word's changed end.
std::size_t same_start(std::u32string_view a, std::u32string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Restates a Unicode edit of `old` (the word as it stood) as an edit of its legacy bytes,
// written into `out` in place.
void to_legacy(Output& out, std::u32string_view old, Key key, charset::Charset cs) {
    const std::size_t gone = std::min(out.backspaces, old.size());
    const std::size_t kept = old.size() - gone;
    const std::u32string_view insert_text = out.insert;
    // The new word is old[0, kept) followed by the insert. Every character is converted on its
    // own, so the characters before the first change are the same bytes in both: only what
    // follows them is converted, the old end and then the new one into one buffer.
    const std::size_t same_chars = kept + same_start(old.substr(kept), insert_text);
    Text bytes;
    charset::encode_append(old.substr(same_chars), cs, bytes);
    const std::size_t old_count = bytes.size();
    charset::encode_append(insert_text.substr(same_chars - kept), cs, bytes);
    const std::u32string_view old_bytes = view(bytes).substr(0, old_count);
    const std::u32string_view new_bytes = view(bytes).substr(old_count);
    const std::size_t same = same_start(old_bytes, new_bytes);
    // Deletions that reach past the word fall on text the engine does not hold (spaces and
    // punctuation before it), which is the same in every charset; they pass on as counted.
    const std::size_t beyond = out.backspaces - gone;
    const std::size_t backspaces = old_bytes.size() + beyond - same;
    const std::u32string_view insert = new_bytes.substr(same);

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
    out.insert.clear();
    // A few characters, which the string holds inside itself: appended one by one, they are
    // written at once.
    for (char32_t c : insert) out.insert.push_back(c);
}

}  // namespace

// Out of line, so that a key in Unicode does not pay for the room of the word kept here.
[[gnu::noinline]] Output Engine::process_legacy(Key key) {
    // The word as it stands: a few characters, copied one by one into room on the stack; a
    // longer word goes to a string.
    constexpr std::size_t kRoom = 16;
    std::array<char32_t, kRoom> room;
    std::optional<std::u32string> longer;
    std::u32string_view old;
    if (shown.size() <= kRoom) {
        for (std::size_t i = 0; i < shown.size(); ++i) room[i] = shown[i];
        old = std::u32string_view(room.data(), shown.size());
    } else {
        old = longer.emplace(shown);
    }
    // Judged before the key: a Backspace that removes the last letter leaves no word behind,
    // yet that letter may still be two characters on screen.
    const bool backspace_in_word = key.kind() == Key::Kind::Backspace && !is_empty();
    // Every way returns `out` itself, so that the answer is built in its place and never moved.
    Output out = process_unicode(key);
    if (out.kind == Output::Kind::PassThrough) {
        if (!backspace_in_word) return out;
        out = Output::replace(1, U"");
    }
    to_legacy(out, old, key, config.charset);
    return out;
}

}  // namespace lurvin_core::engine

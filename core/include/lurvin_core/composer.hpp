#pragma once
// A syllable under composition, and the key rules of Telex, Simple Telex and VNI that turn
// one raw key at a time into letters, marks and a tone.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lurvin_core/config.hpp"
#include "lurvin_core/letter.hpp"

namespace lurvin_core::composer {

// What one key did to a composition, as far as a caller can take a shortcut from it.
enum class Change : std::uint8_t {
    Appended,  // the key only added itself as a plain letter at the end
    Tone,      // only the tone changed
    Marks,     // only letters got a mark they show, the first of them at `Applied::marked`
    // A tone key pressed again took its tone off and added itself as a plain letter at the end;
    // the word is literal from here on.
    ToneUndone,
    Other,
};

struct Applied {
    Change change = Change::Other;
    std::size_t marked = 0;
};

struct Composer {
    letter::Letters letters;          // as typed, not normalized
    bool literal = false;             // no more rules: every further key is a plain letter
    bool mark_undone = false;         // a mark was cancelled: mark keys are plain, tones still work
    bool caps_stroke_undone = false;  // "DDD": the next capital D strokes the last letter again
    std::uint8_t tone = 0;

    // Every character a plain letter; literal.
    static Composer literal_from(std::u32string_view text);

    // A transformation was cancelled by repeating its key: the key is typed as itself and the
    // word is literal from here on.
    void undo(char32_t key);
    // A mark was cancelled: the key is typed as itself, and further mark keys are plain.
    void undo_mark(char32_t key);

    // One raw key onto the composition (the key rules in full, the spelling guard excepted).
    Applied apply(char32_t key, const config::Config& config);
    // The same without the glance that apply settles most keys of prose with: the rules alone,
    // which apply must always agree with.
    Applied apply_in_full(char32_t key, const config::Config& config);

    // `from` into this, every field of it, keeping the room of the letter list: the letters
    // are copied only where either has some, which most words' seeds have not.
    void assign_keeping_room(const Composer& from) {
        if (!from.letters.empty() || !letters.empty()) letters = from.letters;
        literal = from.literal;
        mark_undone = from.mark_undone;
        caps_stroke_undone = from.caps_stroke_undone;
        tone = from.tone;
    }

    bool operator==(const Composer&) const = default;
};

}  // namespace lurvin_core::composer

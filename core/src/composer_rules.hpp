#pragma once
// The key rules' tables and the glance that settles most keys of prose without the rules
// (composer.cpp), shared with the engine's key path, which takes the glance inline.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "lurvin_core/composer.hpp"
#include "lurvin_core/config.hpp"
#include "lurvin_core/letter.hpp"

namespace lurvin_core::composer {

enum class Rule : std::uint8_t {
    Plain,
    Tone,
    RemoveTone,
    Circumflex,
    Breve,
    Horn,
    Stroke,
    BracketU,
    BracketO,
};

struct KeyRule {
    char32_t key;
    Rule rule;
    std::uint8_t tone = 0;
};

inline constexpr std::array kTelex = {
    KeyRule{U's', Rule::Tone, 1},    KeyRule{U'f', Rule::Tone, 2},
    KeyRule{U'r', Rule::Tone, 3},    KeyRule{U'x', Rule::Tone, 4},
    KeyRule{U'j', Rule::Tone, 5},    KeyRule{U'z', Rule::RemoveTone},
    KeyRule{U'a', Rule::Circumflex}, KeyRule{U'e', Rule::Circumflex},
    KeyRule{U'o', Rule::Circumflex}, KeyRule{U'd', Rule::Stroke},
    KeyRule{U'w', Rule::Horn},
};

inline constexpr std::array kBrackets = {
    KeyRule{U'[', Rule::BracketU},
    KeyRule{U'{', Rule::BracketU},
    KeyRule{U']', Rule::BracketO},
    KeyRule{U'}', Rule::BracketO},
};

inline constexpr std::array kVni = {
    KeyRule{U'1', Rule::Tone, 1},    KeyRule{U'2', Rule::Tone, 2},
    KeyRule{U'3', Rule::Tone, 3},    KeyRule{U'4', Rule::Tone, 4},
    KeyRule{U'5', Rule::Tone, 5},    KeyRule{U'0', Rule::RemoveTone},
    KeyRule{U'6', Rule::Circumflex}, KeyRule{U'7', Rule::Horn},
    KeyRule{U'8', Rule::Breve},      KeyRule{U'9', Rule::Stroke},
};

constexpr char32_t ascii_lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

template <std::size_t N>
constexpr std::optional<KeyRule> find_rule(const std::array<KeyRule, N>& table, char32_t k) {
    for (const KeyRule& r : table) {
        if (r.key == k) return r;
    }
    return std::nullopt;
}

// The rule of every ASCII key for each method, indexed by config::Method, looked up once per key
// press. Telex's holds the bracket keys, which are plain letters unless bracket_keys is on.
constexpr std::size_t kMethods = 3;

constexpr KeyRule rule_of(char32_t key, config::Method method) {
    const char32_t k = ascii_lower(key);
    std::optional<KeyRule> found;
    if (method == config::Method::Vni) {
        found = find_rule(kVni, k);
    } else {
        found = find_rule(kTelex, k);
        if (!found && method == config::Method::Telex) found = find_rule(kBrackets, key);
    }
    return found.value_or(KeyRule{k, Rule::Plain});
}

inline constexpr auto kAsciiRules = [] {
    std::array<std::array<KeyRule, 128>, kMethods> out{};
    for (std::size_t method = 0; method < kMethods; ++method) {
        for (char32_t key = 0; key < 128; ++key) {
            out[method][key] = rule_of(key, static_cast<config::Method>(method));
        }
    }
    return out;
}();

constexpr bool is_bracket(Rule r) { return r == Rule::BracketU || r == Rule::BracketO; }

// The rule of an ASCII key, before bracket_keys has its say.
inline KeyRule ascii_rule(char32_t key, const config::Config& config) {
    return kAsciiRules[static_cast<std::size_t>(config.method)][key];
}

// The letter each ASCII key types as itself, as Letter(key) builds it: copied whole into the word.
inline constexpr auto kAsciiLetters = [] {
    std::array<letter::Letter, 128> out{};
    for (char32_t key = 0; key < 128; ++key) {
        out[key].upper = key >= U'A' && key <= U'Z';
        out[key].base = ascii_lower(key);
    }
    return out;
}();

// A plain loop: the four-way unrolled search of the standard library costs more than words of
// a few letters take.
inline bool has_vowel(const letter::Letters& letters) {
    for (const letter::Letter& l : letters) {
        if (l.is_vowel()) return true;
    }
    return false;
}

// The key rules in full, out of line (composer.cpp).
Applied apply_rules(Composer& c, char32_t key, const config::Config& config);
// A circumflex key with a vowel it could mark (composer.cpp).
Applied apply_circumflex(Composer& c, char32_t key, const config::Config& config);
// A horn key, and VNI's breve key (composer.cpp).
Applied apply_horn(Composer& c, char32_t key, const config::Config& config);
Applied apply_breve(Composer& c, char32_t key, const config::Config& config);

// What a key does to the composition as far as its rule and a glance at the letters tell.
enum class Glance : std::uint8_t {
    Letter,   // it adds itself as a plain letter
    Tone,     // it sets the tone to the rule's (none for the key that removes it)
    ToneBack, // it takes off the tone it gave, and adds itself as a plain letter
    Stroke,   // it strokes the d that is the word's only letter
    Nucleus,  // a circumflex key with a vowel to mark: apply_circumflex looks closer
    Horn,     // a horn key: apply_horn looks closer
    Breve,    // VNI's breve key: apply_breve looks closer
    Rules,    // it takes the rules in full
};

// The keys of prose that need no more than a glance, with the answer the rules give them: a
// plain letter, a tone on a word with a vowel or its key pressed again, a mark key with nothing
// to mark, the stroke of a lone d. The shortcut options and the capital D after "DDD" are for
// the rules, which the caller sees to.
inline Glance glance(const Composer& c, KeyRule rule, const config::Config& config) {
    // Most keys are plain letters: a test the processor learns, before the jump table.
    if (c.literal || rule.rule == Rule::Plain) return Glance::Letter;
    const letter::Letters& l = c.letters;
    switch (rule.rule) {
        case Rule::Plain: return Glance::Letter;
        case Rule::Tone:
            // A repeated tone cancels itself; without a vowel, only a w held back takes it.
            if (has_vowel(l)) return c.tone == rule.tone ? Glance::ToneBack : Glance::Tone;
            return l.size() == 1 && l[0].base == U'w' ? Glance::Rules : Glance::Letter;
        case Rule::RemoveTone: return c.tone == 0 ? Glance::Letter : Glance::Tone;
        case Rule::Circumflex: {
            if (c.mark_undone) return Glance::Letter;
            const bool vni = config.method == config::Method::Vni;
            bool found = false;
            for (const letter::Letter& x : l) {
                found |= vni ? (x.base == U'a' || x.base == U'e' || x.base == U'o')
                             : x.base == rule.key;
            }
            return found ? Glance::Nucleus : Glance::Letter;
        }
        case Rule::Stroke:
            // A lone letter is the d the key strokes (a second stroke cancels the first), or
            // stays as it is.
            if (c.mark_undone || l.empty()) return Glance::Letter;
            if (l.size() != 1) return Glance::Rules;
            if (l[0].base != U'd') return Glance::Letter;
            return l[0].mark != letter::Stroke ? Glance::Stroke : Glance::Rules;
        case Rule::BracketU:
        case Rule::BracketO:
            return c.mark_undone || !config.bracket_keys ? Glance::Letter : Glance::Rules;
        case Rule::Breve: return c.mark_undone ? Glance::Letter : Glance::Breve;
        case Rule::Horn: return c.mark_undone ? Glance::Letter : Glance::Horn;
    }
    return Glance::Rules;
}

// Composer::apply, inline for the engine's key path, where nearly every key ends at the glance.
inline Applied apply_key(Composer& c, char32_t key, const config::Config& config) {
    // Keys beyond ASCII, the shortcut options, the capital D after "DDD" and a list that must
    // grow go straight to the rules.
    if (key < 128 && !c.caps_stroke_undone && !config.quick_telex && !config.quick_consonants &&
        c.letters.size() != c.letters.capacity()) {
        const KeyRule rule = ascii_rule(key, config);
        switch (glance(c, rule, config)) {
            case Glance::Letter:
                c.letters.push_back(kAsciiLetters[key]);
                return Applied{Change::Appended, 0};
            case Glance::Tone: c.tone = rule.tone; return Applied{Change::Tone, 0};
            case Glance::ToneBack:
                c.tone = 0;
                c.undo(key);
                return Applied{Change::ToneUndone, 0};
            case Glance::Stroke: c.letters[0].mark = letter::Stroke; return Applied{Change::Marks, 0};
            case Glance::Nucleus: return apply_circumflex(c, key, config);
            case Glance::Horn: return apply_horn(c, key, config);
            case Glance::Breve: return apply_breve(c, key, config);
            case Glance::Rules: break;
        }
    }
    return apply_rules(c, key, config);
}

}  // namespace lurvin_core::composer

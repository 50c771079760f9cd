#include "lurvin_core/composer.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "composer_rules.hpp"
#include "lurvin_core/inlining.hpp"
#include "lurvin_core/spell.hpp"
#include "lurvin_core/syllable.hpp"

namespace lurvin_core::composer {

namespace {

using config::Config;
using config::Method;
using letter::Letter;

// Doubled consonants with quick_telex: "cc" -> "ch" ... "tt" -> "th".
constexpr std::array<std::pair<char32_t, char32_t>, 7> kDoubledInitials = {{
    {U'c', U'h'}, {U'g', U'i'}, {U'k', U'h'}, {U'n', U'g'}, {U'p', U'h'}, {U'q', U'u'},
    {U't', U'h'},
}};

// Consonant shortcuts with quick_consonants: the key, the two letters it types, and whether it
// applies on an empty word (else after a vowel).
struct Shortcut {
    char32_t key;
    char32_t first;
    char32_t second;
    bool on_empty;
};
constexpr std::array kShortcuts = {
    Shortcut{U'f', U'p', U'h', true},  Shortcut{U'j', U'g', U'i', true},
    Shortcut{U'g', U'n', U'g', false}, Shortcut{U'h', U'n', U'h', false},
    Shortcut{U'k', U'c', U'h', false},
};

bool is_capital_key(char32_t c) { return Letter(c).upper; }

KeyRule classify(char32_t key, const Config& config) {
    if (key >= 128) return KeyRule{key, Rule::Plain};  // no rule beyond ASCII
    const KeyRule rule = ascii_rule(key, config);
    if (is_bracket(rule.rule) && !config.bracket_keys) return KeyRule{key, Rule::Plain};
    return rule;
}

bool is_mark_rule(Rule r) {
    return r == Rule::Circumflex || r == Rule::Breve || r == Rule::Horn || r == Rule::Stroke ||
           r == Rule::BracketU || r == Rule::BracketO;
}

bool all_capitals(const letter::Letters& letters) {
    return std::all_of(letters.begin(), letters.end(), [](const Letter& l) { return l.upper; });
}

Letter made_by(char32_t base, char32_t key, bool upper, std::uint8_t mark = letter::NoMark) {
    Letter l;
    l.base = base;
    l.key = key;
    l.upper = upper;
    l.mark = mark;
    return l;
}

// The lone w, and the defer_w variant, exist only in full Telex.
bool lone_w(const Config& c) { return c.method == Method::Telex && c.w_as_u; }

class Rules {
public:
    Rules(Composer& c, const Config& config, char32_t key)
        : c_(c), l_(c.letters), config_(config), key_(key) {}

    Applied applied() const { return applied_; }

    void apply() {
        // An immediately following capital D puts back the stroke that "DDD" just cancelled
        // ("DDDD" -> "DĐ"); without that cancel, "ADD" must stay "ADD".
        if (c_.caps_stroke_undone) {
            c_.caps_stroke_undone = false;
            if (key_ == U'D' && l_.size() >= 2 && all_capitals(l_) && l_.back().base == U'd' &&
                l_.back().mark == letter::NoMark) {
                l_.back().mark = letter::Stroke;
                c_.literal = false;
                return;
            }
        }
        if (c_.literal) return plain_letter_only();
        const KeyRule rule = classify(key_, config_);
        // Most keys are plain letters: a test the processor learns, before the jump table.
        if (rule.rule == Rule::Plain) return plain_letter();
        if (c_.mark_undone && is_mark_rule(rule.rule)) return plain_letter_only();
        switch (rule.rule) {
            case Rule::Plain: return plain_letter();
            case Rule::Tone: return tone(rule.tone);
            case Rule::RemoveTone: return remove_tone();
            case Rule::Circumflex: return circumflex(rule.key);
            case Rule::Breve: return breve();
            case Rule::Horn: return horn();
            case Rule::Stroke: return stroke();
            case Rule::BracketU: return bracket(U'u');
            case Rule::BracketO: return bracket(U'o');
        }
    }

private:
    bool is_w() const { return config_.method != Method::Vni; }

    void tone(std::uint8_t g) {
        if (has_vowel(l_)) {
            if (c_.tone == g) {
                c_.tone = 0;
                c_.undo(key_);
                applied_.change = Change::ToneUndone;
            } else {
                c_.tone = g;
                applied_.change = Change::Tone;
            }
            return;
        }
        // A w held back by defer_w becomes "ư" when a tone follows it directly; not before
        // "r", so that "wr..." can go on as English.
        if (lone_w(config_) && config_.defer_w && l_.size() == 1 && l_[0].base == U'w' &&
            ascii_lower(key_) != U'r') {
            const bool upper = l_[0].upper;
            l_[0] = made_by(U'u', upper ? U'W' : U'w', upper, letter::Horn);
            c_.tone = g;
            return;
        }
        plain_letter();
    }

    void remove_tone() {
        if (c_.tone != 0) {
            c_.tone = 0;
            applied_.change = Change::Tone;
            return;
        }
        plain_letter();
    }

    // Telex a, e, o mark their own vowel; VNI 6 any of them. The whole nucleus is searched
    // from its end, so "tieng" + "e" gives "tiêng".
    void circumflex(char32_t key) {
        const auto matches = [&](const Letter& l) {
            return config_.method == Method::Vni
                       ? (l.base == U'a' || l.base == U'e' || l.base == U'o')
                       : l.base == key;
        };
        // Usually no vowel before it can take the mark: the key is its own letter.
        if (std::none_of(l_.begin(), l_.end(), matches)) return plain_letter();
        const auto s = syllable::parse(l_);
        for (std::size_t i = s.vowel_end; i-- > s.vowel_begin;) {
            if (!matches(l_[i])) continue;
            if (l_[i].mark == letter::Circumflex) {
                l_[i].mark = letter::NoMark;
                c_.undo_mark(key_);
            } else if (i + 1 != s.vowel_end && spells_nucleus_plainly(s, i)) {
                plain_letter();
            } else {
                marked(i, letter::Circumflex);
            }
            return;
        }
        plain_letter();
    }

    // A vowel key (a, e, o) that would put its circumflex on an earlier vowel of the nucleus is the
    // vowel itself when only that spells a nucleus: "ngoe" + "o" is "ngoeo" (ngoèo), never
    // "ngôe". A nucleus the mark does spell keeps it ("tieng" + "e" -> "tiêng").
    bool spells_nucleus_plainly(const syllable::Syllable& s, std::size_t target) const {
        // Nuclei have three letters at most: only one of one or two letters can take the key.
        const std::size_t n = s.nucleus_size();
        if (config_.method == Method::Vni || s.has_final() || n > 2) return false;
        std::array<Letter, 3> nucleus{};
        std::copy_n(l_.begin() + static_cast<std::ptrdiff_t>(s.vowel_begin), n, nucleus.begin());
        nucleus[n] = Letter(key_);
        if (!spell::is_nucleus(std::span<const Letter>(nucleus.data(), n + 1))) return false;
        nucleus[target - s.vowel_begin].mark = letter::Circumflex;
        return !spell::is_nucleus(std::span<const Letter>(nucleus.data(), n));
    }

    void toggle_breve(std::size_t i) {
        if (l_[i].mark == letter::Breve) {
            l_[i].mark = letter::NoMark;
            c_.undo_mark(key_);
        } else {
            marked(i, letter::Breve);
        }
    }

    void breve() {
        const auto s = syllable::parse(l_);
        for (std::size_t i = s.vowel_end; i-- > s.vowel_begin;) {
            if (l_[i].base == U'a') return toggle_breve(i);
        }
        plain_letter();
    }

    // Removing a horn: a "ư" made by the lone w turns back into its w and the word is literal
    // ("ww" -> "w", "twnw" -> "twnw"); any other horn is a cancelled mark ("uww" -> "uw").
    void horn_undo(std::size_t target) {
        const std::optional<char32_t> made = l_[target].key;
        if (made == U'w' || made == U'W') {
            l_[target] = Letter(*made);
            c_.literal = true;
            if (target + 1 != l_.size()) l_.emplace_back(key_);
        } else {
            c_.undo_mark(key_);
        }
    }

    void horn() {
        const auto s = syllable::parse(l_);
        const std::size_t a = s.vowel_begin;
        const std::size_t b = s.vowel_end;
        if (b - a >= 2) {
            for (std::size_t i = a; i + 1 < b; ++i) {
                if (l_[i].base != U'u' || l_[i + 1].base != U'o') continue;
                Letter& u = l_[i];
                Letter& o = l_[i + 1];
                if (u.mark != letter::Horn) {
                    o.mark = letter::Horn;
                    marked(i, letter::Horn);
                } else if (o.mark != letter::Horn) {
                    marked(i + 1, letter::Horn);
                } else {
                    u.mark = o.mark = letter::NoMark;
                    horn_undo(i);
                }
                return;
            }
        }
        if (is_w()) {
            for (std::size_t i = a; i + 1 < b; ++i) {
                if (l_[i].base == U'o' && l_[i + 1].base == U'a') return toggle_breve(i + 1);
            }
        }
        for (char32_t target : {U'u', U'o'}) {
            for (std::size_t i = a; i < b; ++i) {
                if (l_[i].base != target) continue;
                if (l_[i].mark == letter::Horn) {
                    l_[i].mark = letter::NoMark;
                    horn_undo(i);
                } else {
                    marked(i, letter::Horn);
                }
                return;
            }
        }
        if (is_w()) {
            for (std::size_t i = a; i < b; ++i) {
                if (l_[i].base == U'a') return toggle_breve(i);
            }
        }
        if (lone_w(config_)) {
            const bool gi = l_.size() == 2 && l_[0].base == U'g' && l_[1].base == U'i' &&
                            l_[1].mark == letter::NoMark;
            const bool bare = !has_vowel(l_) && !(l_.empty() && config_.defer_w);
            if (gi || bare) {
                l_.push_back(made_by(U'u', key_, is_capital_key(key_), letter::Horn));
                return;
            }
        }
        plain_letter();
    }

    void stroke() {
        if (l_.empty()) return plain_letter();
        const bool caps = is_capital_key(key_) && all_capitals(l_);
        const bool two = l_.size() >= 2;
        const bool before_last_consonant = two && !l_[l_.size() - 2].is_vowel();
        const bool target_last = (caps && two && before_last_consonant) || (two && !has_vowel(l_));
        const std::size_t t = target_last ? l_.size() - 1 : 0;
        if (l_[t].base == U'd') {
            Letter& d = l_[t];
            if (d.mark != letter::Stroke) {
                marked(t, letter::Stroke);
            } else {
                d.mark = letter::NoMark;
                c_.undo(key_);
                if (caps) c_.caps_stroke_undone = true;
            }
            return;
        }
        // "dtd" -> "đt", "DcD" -> "Đc": the stroke reaches back over one consonant.
        if (target_last && !has_vowel(l_) && l_.size() == 2 && l_[0].base == U'd' &&
            l_[0].mark != letter::Stroke &&
            (l_[1].base == U'c' || l_[1].base == U'k' || l_[1].base == U't')) {
            marked(0, letter::Stroke);
            return;
        }
        plain_letter();
    }

    void bracket(char32_t base) {
        if (!l_.empty() && l_.back().key == key_) {
            l_.back() = Letter(key_);
            c_.literal = true;
            return;
        }
        const bool upper = key_ == U'{' || key_ == U'}';
        l_.push_back(made_by(base, key_, upper, letter::Horn));
    }

    void plain_letter() {
        if (config_.method == Method::Vni || c_.literal || c_.mark_undone) {
            return plain_letter_only();
        }
        const char32_t k = ascii_lower(key_);
        const bool upper = is_capital_key(key_);
        if (config_.quick_telex && !l_.empty()) {
            Letter& last = l_.back();
            if (!last.key && last.mark == letter::NoMark && last.base == k) {
                if (l_.size() == 1) {
                    for (const auto& [first, second] : kDoubledInitials) {
                        if (first == k) {
                            l_.push_back(made_by(second, key_, upper));
                            return;
                        }
                    }
                } else if (l_[l_.size() - 2].is_vowel() && (k == U'c' || k == U'n')) {
                    l_.push_back(made_by(k == U'c' ? U'h' : U'g', key_, upper));
                    return;
                }
            } else if (last.key && ascii_lower(*last.key) == k) {
                last = Letter(key_);
                c_.literal = true;
                return;
            }
        }
        if (config_.quick_consonants && (l_.empty() || l_.back().is_vowel())) {
            for (const Shortcut& s : kShortcuts) {
                if (s.key != k || s.on_empty != l_.empty()) continue;
                const bool was_empty = l_.empty();
                Letter first(s.first);
                first.upper = upper;
                l_.push_back(first);
                l_.push_back(made_by(s.second, key_, upper && !was_empty));
                return;
            }
        }
        plain_letter_only();
    }

    void plain_letter_only() {
        l_.emplace_back(key_);
        applied_.change = Change::Appended;
    }

    Composer& c_;
    letter::Letters& l_;
    const Config& config_;
    char32_t key_;
    // A letter got a mark it shows.
    void marked(std::size_t i, std::uint8_t mark) {
        l_[i].mark = mark;
        applied_ = Applied{Change::Marks, i};
    }

    Applied applied_;
};

}  // namespace

Composer Composer::literal_from(std::u32string_view text) {
    Composer c;
    c.letters.reserve(text.size());
    for (char32_t ch : text) c.letters.emplace_back(ch);
    c.literal = true;
    return c;
}

void Composer::undo(char32_t key) {
    letters.emplace_back(key);
    literal = true;
}

void Composer::undo_mark(char32_t key) {
    letters.emplace_back(key);
    mark_undone = true;
}

// The key rules in full, out of line: the keys that apply settles at a glance do not pay for
// their room. Flattened: the rules are one function with it.
LURVIN_INLINE(noinline) LURVIN_INLINE(flatten) Applied apply_rules(Composer& c, char32_t key,
                                                    const Config& config) {
    Rules rules(c, config, key);
    rules.apply();
    return rules.applied();
}

// A circumflex key with a vowel it could mark. The rules search the nucleus, the word's first
// run of vowels, from its end ("tieng" + "e" marks the e), so the run's last vowel takes the
// mark when the key matches it. Where it does not, VNI's key marks the last a, e or o before it
// ("cau" + "6" is "câu"); a Telex key's vowel there may be the key's own letter ("ngoe" + "o"),
// which the rules judge. A second circumflex, which cancels the first, is for the rules too. A
// "gi" or "qu" before the run only shortens the nucleus at its start, and neither i nor u takes
// a circumflex.
// Out of line and entered by a jump, so that other keys do not keep registers for it.
LURVIN_INLINE(noinline) Applied apply_circumflex(Composer& c, char32_t key, const Config& config) {
    letter::Letters& l = c.letters;
    const std::size_t n = l.size();
    std::size_t last = 0;
    while (last < n && !l[last].is_vowel()) ++last;
    while (last + 1 < n && l[last + 1].is_vowel()) ++last;
    if (last < n) {
        const bool vni = config.method == Method::Vni;
        const auto matches = [&](char32_t base) {
            return vni ? (base == U'a' || base == U'e' || base == U'o') : base == ascii_lower(key);
        };
        std::size_t target = last;
        if (!matches(l[last].base)) {
            if (!vni) return apply_rules(c, key, config);
            do {
                if (target-- == 0 || !l[target].is_vowel()) return apply_rules(c, key, config);
            } while (!matches(l[target].base));
        }
        if (l[target].mark != letter::Circumflex) {
            l[target].mark = letter::Circumflex;
            return Applied{Change::Marks, target};
        }
    }
    return apply_rules(c, key, config);
}

namespace {

// The word's first run of vowels, [first, second): its nucleus, but that "gi" and "qu" may start
// the nucleus a letter later.
std::pair<std::size_t, std::size_t> first_vowel_run(const letter::Letters& l) {
    const std::size_t n = l.size();
    std::size_t begin = 0;
    while (begin < n && !l[begin].is_vowel()) ++begin;
    std::size_t end = begin;
    while (end < n && l[end].is_vowel()) ++end;
    return {begin, end};
}

// The letter at `i` takes `mark`, as the rules give it; one that has it already is for the
// rules, as the key cancels it.
Applied give_mark(Composer& c, std::size_t i, std::uint8_t mark, char32_t key,
                  const Config& config) {
    if (c.letters[i].mark == mark) return apply_rules(c, key, config);
    c.letters[i].mark = mark;
    return Applied{Change::Marks, i};
}

}  // namespace

// A horn key. The rules search the nucleus: the u of its first "uo" takes the horn and the o
// with it, or the o alone once the u has it; else, in Telex, the a of an "oa" takes a breve;
// else its first u, or else its first o, takes the horn; else, in Telex, its first a takes a
// breve. A word that starts with neither g nor q has its nucleus in its first run of vowels
// ("gi" and "qu" may start it a letter later), so those are looked for here in the run; a mark
// that the key cancels and a key with nothing to mark are for the rules.
// Out of line and entered by a jump, so that other keys do not keep registers for it.
LURVIN_INLINE(noinline) Applied apply_horn(Composer& c, char32_t key, const Config& config) {
    letter::Letters& l = c.letters;
    const std::size_t n = l.size();
    if (n == 0 || l[0].base == U'g' || l[0].base == U'q') return apply_rules(c, key, config);
    const auto [begin, end] = first_vowel_run(l);
    const bool w = config.method != Method::Vni;
    for (std::size_t i = begin; i + 1 < end; ++i) {
        if (l[i].base != U'u' || l[i + 1].base != U'o') continue;
        std::size_t at = i;
        if (l[i].mark != letter::Horn) {
            l[i + 1].mark = letter::Horn;
        } else if (l[i + 1].mark != letter::Horn) {
            at = i + 1;
        } else {
            return apply_rules(c, key, config);
        }
        l[at].mark = letter::Horn;
        return Applied{Change::Marks, at};
    }
    if (w) {
        for (std::size_t i = begin; i + 1 < end; ++i) {
            if (l[i].base == U'o' && l[i + 1].base == U'a') {
                return give_mark(c, i + 1, letter::Breve, key, config);
            }
        }
    }
    for (const char32_t target : {U'u', U'o'}) {
        for (std::size_t i = begin; i < end; ++i) {
            if (l[i].base == target) return give_mark(c, i, letter::Horn, key, config);
        }
    }
    if (w) {
        for (std::size_t i = begin; i < end; ++i) {
            if (l[i].base == U'a') return give_mark(c, i, letter::Breve, key, config);
        }
    }
    return apply_rules(c, key, config);
}

// VNI's breve key: the rules give the breve to the last a of the nucleus, which is the last a
// of the first run of vowels, as neither the i of "gi" nor the u of "qu" is one. A breve that
// the key cancels and a key with no a to mark are for the rules.
LURVIN_INLINE(noinline) Applied apply_breve(Composer& c, char32_t key, const Config& config) {
    const letter::Letters& l = c.letters;
    const auto [begin, end] = first_vowel_run(l);
    for (std::size_t i = end; i-- > begin;) {
        if (l[i].base == U'a') return give_mark(c, i, letter::Breve, key, config);
    }
    return apply_rules(c, key, config);
}

Applied Composer::apply(char32_t key, const config::Config& config) {
    return apply_key(*this, key, config);
}

Applied Composer::apply_in_full(char32_t key, const config::Config& config) {
    return apply_rules(*this, key, config);
}

}  // namespace lurvin_core::composer

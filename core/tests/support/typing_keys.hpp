#pragma once
// Canonical keys of a Vietnamese syllable, shared by the property tests, the benchmarks and
// the fuzz seeds. A syllable is given as the dictionary holds it: its plain spelling (lower
// case, vowel marks and "đ", no tone) and a tone 0 to 5. This code knows the letters and the
// tone placement on its own, so that it checks the engine rather than repeating it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lurvin_test {

enum class Case { Lower, Title, Upper };
enum class Placement { Traditional, Modern };

struct PlainLetter {
    char base;  // 'a' to 'z'
    int mark;   // 0 none, 1 circumflex, 2 breve, 3 horn, 4 stroke
};

namespace detail {

// Precomposed vowels by family, tones 0 to 5; the family gives base and mark.
struct Family {
    char base;
    int mark;
    std::u32string_view lower;
    std::u32string_view upper;
};
inline constexpr std::array<Family, 12> kFamilies{{
    {'a', 0, U"aáàảãạ", U"AÁÀẢÃẠ"},
    {'a', 2, U"ăắằẳẵặ", U"ĂẮẰẲẴẶ"},
    {'a', 1, U"âấầẩẫậ", U"ÂẤẦẨẪẬ"},
    {'e', 0, U"eéèẻẽẹ", U"EÉÈẺẼẸ"},
    {'e', 1, U"êếềểễệ", U"ÊẾỀỂỄỆ"},
    {'i', 0, U"iíìỉĩị", U"IÍÌỈĨỊ"},
    {'o', 0, U"oóòỏõọ", U"OÓÒỎÕỌ"},
    {'o', 1, U"ôốồổỗộ", U"ÔỐỒỔỖỘ"},
    {'o', 3, U"ơớờởỡợ", U"ƠỚỜỞỠỢ"},
    {'u', 0, U"uúùủũụ", U"UÚÙỦŨỤ"},
    {'u', 3, U"ưứừửữự", U"ƯỨỪỬỮỰ"},
    {'y', 0, U"yýỳỷỹỵ", U"YÝỲỶỸỴ"},
}};

inline bool is_vowel(char base) {
    return base == 'a' || base == 'e' || base == 'i' || base == 'o' || base == 'u' || base == 'y';
}

inline char32_t render(PlainLetter l, int tone, bool upper) {
    if (l.base == 'd' && l.mark == 4) {
        return upper ? U'Đ' : U'đ';
    }
    for (const Family& f : kFamilies) {
        if (f.base == l.base && f.mark == l.mark) {
            return (upper ? f.upper : f.lower)[static_cast<std::size_t>(tone)];
        }
    }
    return static_cast<char32_t>(upper ? l.base - 'a' + 'A' : l.base);
}

struct Parts {
    std::size_t nucleus_begin;
    std::size_t nucleus_end;
};

// Initial consonants, vowel nucleus and final consonants; "gi" and "qu" belong to the
// initial when another vowel follows.
inline Parts split(const std::vector<PlainLetter>& letters) {
    std::size_t a = 0;
    while (a < letters.size() && !is_vowel(letters[a].base)) {
        ++a;
    }
    if (a == 1 && letters.size() >= 3 && is_vowel(letters[2].base) && letters[1].mark == 0 &&
        ((letters[0].base == 'g' && letters[0].mark == 0 && letters[1].base == 'i') ||
         (letters[0].base == 'q' && letters[1].base == 'u'))) {
        a = 2;
    }
    std::size_t b = a;
    while (b < letters.size() && is_vowel(letters[b].base)) {
        ++b;
    }
    return {a, b};
}

inline bool is_upper_at(Case c, std::size_t i) {
    return c == Case::Upper || (c == Case::Title && i == 0);
}

inline char cased(char key, bool upper) {
    return upper && key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
}

}  // namespace detail

// The letters of a plain spelling; nothing when a character is not a Vietnamese letter.
inline std::optional<std::vector<PlainLetter>> parse_plain(std::u32string_view plain) {
    std::vector<PlainLetter> out;
    for (char32_t c : plain) {
        if (c >= U'a' && c <= U'z') {
            out.push_back({static_cast<char>(c), 0});
            continue;
        }
        if (c == U'đ') {
            out.push_back({'d', 4});
            continue;
        }
        bool found = false;
        for (const detail::Family& f : detail::kFamilies) {
            if (f.mark != 0 && f.lower[0] == c) {
                out.push_back({f.base, f.mark});
                found = true;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return out;
}

// Index of the letter that carries the tone, or nothing when the syllable has no vowel.
inline std::optional<std::size_t> tone_position(const std::vector<PlainLetter>& letters,
                                                Placement placement) {
    const detail::Parts p = detail::split(letters);
    const std::size_t count = p.nucleus_end - p.nucleus_begin;
    if (count == 0) {
        return std::nullopt;
    }
    if (count == 1) {
        return p.nucleus_begin;
    }
    for (std::size_t i = p.nucleus_end; i-- > p.nucleus_begin;) {
        if (letters[i].mark >= 1 && letters[i].mark <= 3) {
            return i;
        }
    }
    if (count >= 3 || p.nucleus_end < letters.size()) {
        return p.nucleus_begin + 1;
    }
    const char first = letters[p.nucleus_begin].base;
    const char second = letters[p.nucleus_begin + 1].base;
    const bool new_pair = (first == 'o' && (second == 'a' || second == 'e')) ||
                          (first == 'u' && second == 'y');
    if (placement == Placement::Modern && new_pair) {
        return p.nucleus_begin + 1;
    }
    return p.nucleus_begin;
}

// The syllable as it should stand on screen.
inline std::u32string spell(const std::vector<PlainLetter>& letters, int tone, Placement placement,
                            Case c) {
    const std::optional<std::size_t> at = tone != 0 ? tone_position(letters, placement)
                                                    : std::nullopt;
    std::u32string out;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        out += detail::render(letters[i], at == i ? tone : 0, detail::is_upper_at(c, i));
    }
    return out;
}

// Telex: the letters, then one key per vowel mark (the vowel again for a circumflex, one w
// for the breve or for the horns), the tone key last. The stroke follows its d at once ("dd"):
// typed after the other letters it would mark the last letter of a word without vowels
// ("hdnd" + d) or of capitals. A plain a, e or o right after the same vowel is typed twice
// ("xooong"), since once it would put a circumflex on that vowel; "oeo" is typed as it stands
// ("ngoeo").
// Nothing for a plain d beside a "đ" ("dđ"): Telex has no keys for it, a third d cancels the
// stroke.
inline std::optional<std::string> telex_keys(const std::vector<PlainLetter>& letters, int tone,
                                             Case c) {
    for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
        const PlainLetter a = letters[i];
        const PlainLetter b = letters[i + 1];
        if (a.base == 'd' && b.base == 'd' && (a.mark == 4) != (b.mark == 4)) {
            return std::nullopt;
        }
    }
    const bool upper_marks = c == Case::Upper;
    std::string keys;
    std::string marks;
    bool horn_typed = false;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const PlainLetter l = letters[i];
        keys += detail::cased(l.base, detail::is_upper_at(c, i));
        if ((l.base == 'a' || l.base == 'e' || l.base == 'o') && i > 0 &&
            letters[i - 1].base == l.base) {
            keys += detail::cased(l.base, detail::is_upper_at(c, i));
        }
        switch (l.mark) {
        case 1:
            marks += detail::cased(l.base, upper_marks);
            break;
        case 2:
        case 3:
            if (!horn_typed) {
                marks += detail::cased('w', upper_marks);
                horn_typed = true;
            }
            break;
        case 4:
            keys += detail::cased('d', upper_marks || detail::is_upper_at(c, i));
            break;
        default:
            break;
        }
    }
    keys += marks;
    if (tone != 0) {
        keys += detail::cased("zsfrxj"[tone], upper_marks);
    }
    return keys;
}

// VNI: the letters, then the mark digits (6 circumflex, 7 horn once, 8 breve), the tone digit
// last; the stroke 9 follows its d at once, as in Telex.
inline std::string vni_keys(const std::vector<PlainLetter>& letters, int tone, Case c) {
    std::string keys;
    std::string marks;
    bool horn_typed = false;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const PlainLetter l = letters[i];
        keys += detail::cased(l.base, detail::is_upper_at(c, i));
        if (l.mark == 1) {
            marks += '6';
        } else if (l.mark == 2) {
            marks += '8';
        } else if (l.mark == 3 && !horn_typed) {
            marks += '7';
            horn_typed = true;
        } else if (l.mark == 4) {
            keys += '9';
        }
    }
    keys += marks;
    if (tone != 0) {
        keys += static_cast<char>('0' + tone);
    }
    return keys;
}

// A dictionary row such as "viêt5": its letters and tone, or nothing when it is not of that form.
struct DictSyllable {
    std::vector<PlainLetter> letters;
    int tone;
};
inline std::optional<DictSyllable> parse_dict_key(std::u32string_view key) {
    if (key.empty() || key.back() < U'0' || key.back() > U'5') {
        return std::nullopt;
    }
    auto letters = parse_plain(key.substr(0, key.size() - 1));
    if (!letters || letters->empty()) {
        return std::nullopt;
    }
    return DictSyllable{std::move(*letters), static_cast<int>(key.back() - U'0')};
}

}  // namespace lurvin_test

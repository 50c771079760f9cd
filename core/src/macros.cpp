/*
 * Keeps pairs of a key and its text, and turns a typed word into the text of its key, carrying the
 * word's capitals over. Insert and expand both find their place by bisection, so the list stays
 * sorted with no key twice. Default values share one empty list, which insert replaces with a copy
 * of its own before writing.
 */
#include "lurvin_core/macros.hpp"

#include <algorithm>

#include "lurvin_core/unicode.hpp"

namespace lurvin_core::macros {

namespace {

constexpr std::size_t kMaxKeyLength = 32;

// One empty list for every default value, so that a fresh Config costs no allocation.
const std::shared_ptr<std::vector<Pair>>& empty_list() {
    // This static is itself a holder, so a default value is not the sole owner of the list and
    // insert does not write into the shared one.
    static const auto list = std::make_shared<std::vector<Pair>>();
    return list;
}

bool is_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || unicode::is_alphabetic(c);
}

bool is_capital(char32_t c) {
    return (c >= U'A' && c <= U'Z') || unicode::is_uppercase(c);
}

}  // namespace

bool is_valid_key(std::u32string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    return std::all_of(key.begin(), key.end(), is_letter);
}

Macros::Macros() : list_(empty_list()) {}

// Expand searches by the lower-cased word, so a key stored with a capital A to Z is never found.
void Macros::insert(std::u32string key, std::u32string text) {
    // Code point order of UTF-32 is the byte order of UTF-8, so plain comparison keeps the
    // list in the order the settings file and its readers expect.
    if (list_.use_count() != 1) list_ = std::make_shared<std::vector<Pair>>(*list_);
    std::vector<Pair>* list = list_.get();
    auto at = std::lower_bound(list->begin(), list->end(), key,
                               [](const Pair& p, const std::u32string& k) { return p.key < k; });
    if (at != list->end() && at->key == key) {
        at->text = std::move(text);
    } else {
        list->insert(at, Pair{std::move(key), std::move(text)});
    }
}

std::optional<std::u32string> Macros::expand(std::u32string_view word) const {
    if (list_->empty() || word.size() > kMaxKeyLength) return std::nullopt;
    const std::u32string lower = unicode::to_lower(word);
    auto at = std::lower_bound(list_->begin(), list_->end(), lower,
                               [](const Pair& p, const std::u32string& k) { return p.key < k; });
    if (at == list_->end() || at->key != lower) return std::nullopt;
    const std::u32string& text = at->text;

    std::u32string letters;
    for (char32_t c : word) {
        if (is_letter(c)) letters.push_back(c);
    }
    // With the key "vn" and the text "việt nam", "Vn" gives "Việt nam" and "VN" gives "VIỆT NAM";
    // a word of one capital raises only the first letter.
    if (letters.empty() || !is_capital(letters.front())) return text;
    const bool all_capitals = std::all_of(letters.begin() + 1, letters.end(), is_capital);
    if (letters.size() > 1 && all_capitals) return unicode::to_upper(text);
    if (text.empty()) return text;
    std::u32string out = unicode::to_upper_full(text.front());
    out.append(text, 1);
    return out;
}

bool operator==(const Macros& a, const Macros& b) {
    return a.list_ == b.list_ || *a.list_ == *b.list_;
}

}  // namespace lurvin_core::macros

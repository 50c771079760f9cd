#include "lurvin_prefs/macros.hpp"

#include <algorithm>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "textutil.hpp"

namespace lurvin_prefs::macros {

namespace {

bool is_line_end(char32_t c) { return c == U'\n' || c == U'\r'; }

// Appends the pair as a table holds it, unless a table cannot hold it.
void keep(std::u32string_view key, std::u32string_view phrase, Pairs& kept) {
    std::u32string abbreviation = lurvin_core::unicode::to_lower(textutil::trim(key));
    if (!lurvin_core::macros::is_valid_key(abbreviation)) return;
    std::u32string text = clean_phrase(phrase);
    if (!text.empty()) kept.emplace_back(std::move(abbreviation), std::move(text));
}

// The table of pairs that keep() gave, in any order.
lurvin_core::macros::Macros sorted_table(Pairs kept) {
    // Inserting pair by pair would shift the table at every pair that does not come last.
    // Sorted first, each pair lands at the end; among equal abbreviations the later pair wins,
    // as the stable sort keeps their order and only the last of each run is inserted.
    const auto by_abbreviation = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(kept.begin(), kept.end(), by_abbreviation))
        std::stable_sort(kept.begin(), kept.end(), by_abbreviation);
    lurvin_core::macros::Macros table;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i + 1 < kept.size() && kept[i + 1].first == kept[i].first) continue;
        table.insert(std::move(kept[i].first), std::move(kept[i].second));
    }
    return table;
}

}  // namespace

std::string to_list(const lurvin_core::macros::Macros& table) {
    std::string out = "# Gõ tắt Lurvin: mỗi dòng \"viết tắt: cụm từ\"\n";
    for (const auto& pair : table.pairs()) {
        out += lurvin_core::text::to_utf8(pair.key);
        out += ": ";
        out += lurvin_core::text::to_utf8(pair.text);
        out += '\n';
    }
    return out;
}

ListRead read_list(std::string_view bytes) {
    ListRead read;
    const std::u32string all = lurvin_core::text::from_utf8(bytes);
    // A carriage return and line feed make an empty line between them, which is skipped like
    // any blank line; so every line end of every system splits alike.
    for (auto start = all.begin(); start != all.end();) {
        const auto end = std::find_if(start, all.end(), is_line_end);
        std::u32string_view line(&*start, static_cast<std::size_t>(end - start));
        start = end == all.end() ? end : end + 1;
        while (!line.empty() && line.front() == U'\uFEFF') line.remove_prefix(1);
        line = textutil::trim(line);
        if (line.empty() || line.front() == U'#') continue;
        const std::size_t separator = line.find_first_of(U":\t=");
        if (separator == std::u32string_view::npos) {
            ++read.invalid;
            continue;
        }
        const std::u32string_view key = textutil::trim(line.substr(0, separator));
        std::u32string phrase = clean_phrase(line.substr(separator + 1));
        if (!lurvin_core::macros::is_valid_key(key) || phrase.empty()) {
            ++read.invalid;
            continue;
        }
        read.pairs.emplace_back(std::u32string(key), std::move(phrase));
    }
    return read;
}

std::u32string clean_phrase(std::u32string_view phrase) {
    // A control character at either end would be a space there, and trimmed.
    const auto blank = [](char32_t c) { return textutil::is_control(c) || lurvin_core::unicode::is_white_space(c); };
    while (!phrase.empty() && blank(phrase.front())) phrase.remove_prefix(1);
    while (!phrase.empty() && blank(phrase.back())) phrase.remove_suffix(1);
    std::u32string out(phrase);
    std::replace_if(out.begin(), out.end(), textutil::is_control, U' ');
    return out;
}

lurvin_core::macros::Macros table_of(const Pairs& pairs) {
    Pairs kept;
    kept.reserve(pairs.size());
    for (const auto& [key, phrase] : pairs) keep(key, phrase, kept);
    return sorted_table(std::move(kept));
}

std::size_t merge(lurvin_core::macros::Macros& table, const Pairs& pairs) {
    Pairs kept;
    kept.reserve(table.size() + pairs.size());
    for (const auto& pair : table.pairs()) keep(pair.key, pair.text, kept);
    for (const auto& [key, phrase] : pairs) keep(key, phrase, kept);
    const std::size_t before = table.size();
    table = sorted_table(std::move(kept));
    return table.size() > before ? table.size() - before : 0;
}

}  // namespace lurvin_prefs::macros

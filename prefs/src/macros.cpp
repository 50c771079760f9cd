#include "lurvin_prefs/macros.hpp"

#include <algorithm>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "textutil.hpp"

namespace lurvin_prefs::macros {

namespace {

bool is_line_end(char32_t c) { return c == U'\n' || c == U'\r'; }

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
    std::u32string out(phrase);
    for (char32_t& c : out)
        if (textutil::is_control(c)) c = U' ';
    return std::u32string(textutil::trim(out));
}

lurvin_core::macros::Macros table_of(Pairs pairs) {
    std::size_t kept = 0;
    for (auto& [key, phrase] : pairs) {
        std::u32string abbreviation = lurvin_core::unicode::to_lower(textutil::trim(key));
        std::u32string text = clean_phrase(phrase);
        if (!lurvin_core::macros::is_valid_key(abbreviation) || text.empty()) continue;
        pairs[kept++] = {std::move(abbreviation), std::move(text)};
    }
    pairs.resize(kept);
    // Inserting pair by pair would shift the table at every pair that does not come last.
    // Sorted first, each pair lands at the end; among equal abbreviations the later pair wins,
    // as the stable sort keeps their order and only the last of each run is inserted.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    lurvin_core::macros::Macros table;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i + 1 < pairs.size() && pairs[i + 1].first == pairs[i].first) continue;
        table.insert(std::move(pairs[i].first), std::move(pairs[i].second));
    }
    return table;
}

std::size_t merge(lurvin_core::macros::Macros& table, const Pairs& pairs) {
    Pairs all;
    all.reserve(table.size() + pairs.size());
    for (const auto& pair : table.pairs()) all.emplace_back(pair.key, pair.text);
    all.insert(all.end(), pairs.begin(), pairs.end());
    const std::size_t before = table.size();
    table = table_of(std::move(all));
    return table.size() > before ? table.size() - before : 0;
}

}  // namespace lurvin_prefs::macros

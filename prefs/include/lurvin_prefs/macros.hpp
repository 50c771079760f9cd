#pragma once
// The text-expansion exchange text: the whole table as plain lines that a person can read,
// edit and paste into another installation; and the one way pairs from outside (a list, the
// settings file, the form) become a table.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lurvin_core/macros.hpp"

namespace lurvin_prefs::macros {

using Pairs = std::vector<std::pair<std::u32string, std::u32string>>;  // abbreviation, phrase

// A comment line, then "abbreviation: phrase" per entry in table order, each line ended by
// a line feed. Nothing is escaped: an abbreviation never holds a separator, and readers split
// at the first one only.
std::string to_list(const lurvin_core::macros::Macros& table);

// The pairs of an exchange text in line order (abbreviations as written, phrases as
// clean_phrase leaves them), and how many lines were not entries. Lines end at a line feed, a
// carriage return or both.
struct ListRead {
    Pairs pairs;
    std::size_t invalid = 0;
};
ListRead read_list(std::string_view text);

// A phrase as a table holds it: every control character a space, then trimmed. No file can
// hold a line end inside a value, and the engine would type the others into the document.
std::u32string clean_phrase(std::u32string_view phrase);

// The table of `pairs`: abbreviations trimmed and lower-cased, phrases cleaned, pairs with an
// invalid abbreviation or an empty phrase dropped; of two pairs for one abbreviation the later
// wins. Sorts once, so the order of the pairs does not matter to the time it takes.
lurvin_core::macros::Macros table_of(const Pairs& pairs);

// Adds the pairs to the table as table_of would after its own entries, into a new list that
// replaces it; gives how many abbreviations are new.
std::size_t merge(lurvin_core::macros::Macros& table, const Pairs& pairs);

}  // namespace lurvin_prefs::macros

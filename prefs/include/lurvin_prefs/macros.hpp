#pragma once
// The text-expansion exchange text: the whole table as plain lines that a person can read,
// edit and paste into another installation.

#include <string>

#include "lurvin_core/macros.hpp"

namespace lurvin_prefs::macros {

// A comment line, then "abbreviation: phrase" per entry in table order, each line ended by
// a line feed. Nothing is escaped: an abbreviation never holds a separator, and readers split
// at the first one only.
std::string to_list(const lurvin_core::macros::Macros& table);

}  // namespace lurvin_prefs::macros

#pragma once
// Other makers' Vietnamese input methods among the running processes: two input methods that
// both add tone marks double every mark, so both programs warn when they find one.

#include <string>
#include <string_view>
#include <vector>

namespace lurvin_prefs::ime {

// Names of the running processes, from "/bin/ps"; empty when it cannot be run.
std::vector<std::string> process_names();

// The names in `ps` output: one per line, trimmed, empty lines dropped, invalid UTF-8 replaced.
std::vector<std::string> parse_process_names(std::string_view ps_output);

// The names that belong to other Vietnamese input methods, as given and in order, each
// case-insensitively distinct name once.
std::vector<std::string> other_ime_names(const std::vector<std::string>& names);

}  // namespace lurvin_prefs::ime

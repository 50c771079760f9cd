#include "lurvin_prefs/macros.hpp"

#include "lurvin_core/text.hpp"

namespace lurvin_prefs::macros {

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

}  // namespace lurvin_prefs::macros

// The text-expansion exchange text on arbitrary bytes: every pair read is one a table can hold,
// and a table made from it goes out and comes back unchanged, through the exchange text and
// through the settings file alike.
#include "lurvin_core/macros.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_prefs/macros.hpp"
#include "lurvin_prefs/settings.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace lurvin_core;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "exchange text invariant broken: %s\n", what);
    std::abort();
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Trimmed, not empty, and nothing in it that a line could not hold or the engine should type.
bool is_clean(const std::u32string& phrase) {
    if (phrase.empty() || unicode::is_white_space(phrase.front()) || unicode::is_white_space(phrase.back()))
        return false;
    for (const char32_t c : phrase)
        if (is_control(c)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace list = lurvin_prefs::macros;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const list::ListRead read = list::read_list(bytes);
    for (const auto& [key, phrase] : read.pairs) {
        if (!macros::is_valid_key(key)) fail("an abbreviation read is not a valid key");
        if (!is_clean(phrase)) fail("a phrase read is not clean");
    }

    macros::Macros table;
    const std::size_t added = list::merge(table, read.pairs);
    if (added != table.size()) fail("merging into an empty table did not count every entry as new");
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& pair = table.pairs()[i];
        if (i > 0 && !(table.pairs()[i - 1].key < pair.key)) fail("the table is not strictly sorted");
        if (!macros::is_valid_key(pair.key) || unicode::to_lower(pair.key) != pair.key)
            fail("a key of the table is not a lower-case valid key");
        if (!is_clean(pair.text)) fail("a phrase of the table is not clean");
    }
    if (list::merge(table, read.pairs) != 0) fail("merging the same pairs again added entries");

    const list::ListRead back = list::read_list(list::to_list(table));
    if (back.invalid != 0 || list::table_of(back.pairs) != table) fail("the exchange text changed the table");

    lurvin_prefs::settings::Settings settings;
    settings.config.macros = table;
    const auto stored = lurvin_prefs::settings::Settings::from_text(settings.to_text());
    if (!stored || stored->config.macros != table) fail("the settings file changed the table");
    return 0;
}

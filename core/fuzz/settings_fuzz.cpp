// The settings file on arbitrary bytes: whatever reads as settings is written so that it reads
// back as the same settings, so no save loses or changes what the user had.
#include "lurvin_prefs/settings.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lurvin_prefs::settings::Settings;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = Settings::from_text(bytes);
    if (!read) return 0;
    const std::string written = read->to_text();
    const auto again = Settings::from_text(written);
    if (!again || *again != *read) {
        std::fprintf(stderr, "settings invariant broken: read, written and read again differ\n%s\n",
                     written.c_str());
        std::abort();
    }
    return 0;
}

#pragma once
// Per-application rules: what each application that has been in front keeps of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_core/charset.hpp"

namespace lurvin_prefs::settings {
struct Settings;
}

namespace lurvin_prefs::apps {

using lurvin_core::charset::Charset;

enum class AppMode : std::uint8_t { Vi, En, AlwaysEn };
enum class SendMode : std::uint8_t { Normal, PerKey };

struct AppRule {
    std::string bundle_id;  // or the executable's file name; never empty
    std::string name;       // never empty
    bool send_keys = false;
    AppMode mode = AppMode::Vi;
    std::optional<Charset> charset;  // only Unicode, Tcvn3 or Vni are stored

    // The value of an "app" line, already trimmed: "en,charset=tcvn3,send=keys|id|Name". An
    // identifier that is_storable_id refuses gives no rule; control characters in the name
    // become spaces, as to_line writes them.
    static std::optional<AppRule> parse(std::string_view value);
    std::string to_line() const;
    bool operator==(const AppRule&) const = default;
};

// What the frontmost application's rule changes in the typing path.
struct AppOverrides {
    std::optional<Charset> charset;
    SendMode send = SendMode::Normal;

    std::string debug_text() const;  // "AppOverrides { charset: Some(Tcvn3), send: PerKey }"
    bool operator==(const AppOverrides&) const = default;
};

// Kept by the input method beside its settings, never stored.
struct AppState {
    std::optional<std::string> current_app;  // bundle identifier of the frontmost application
    std::optional<bool> saved_enabled;       // on/off from before an always-English application
};

// Whether an identifier can be stored in a rule line and read back as itself: not empty,
// UTF-8, and free of "|" and control characters.
bool is_storable_id(std::string_view bundle_id);

// Upkeep when another application comes to the front; true when the settings must be saved.
bool track_app(settings::Settings& settings, AppState& state, std::string_view bundle_id,
               std::string_view name);

// Records the on/off state in the frontmost application's rule (remember per app only).
void remember_mode(settings::Settings& settings, const AppState& state);

}  // namespace lurvin_prefs::apps

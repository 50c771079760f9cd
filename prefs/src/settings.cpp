/*
 * Reads and writes the settings as a text of key=value lines. Reading goes from load to from_text,
 * which decodes the bytes and passes each line to read_line; macro lines and the version are
 * gathered in a Reading and applied after the last line. Writing goes through to_text, which takes
 * many of its keys from the same tables the reader searches, and save_to, which first sets aside
 * an old file that could not be read as text. A missing file gives default settings, but an
 * unreadable or blank one gives no value, so callers can tell them apart.
 */
#include "lurvin_prefs/settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "lurvin_core/macros.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_prefs/macros.hpp"
#include "textutil.hpp"

namespace lurvin_prefs::settings {
namespace {

using lurvin_core::charset::Charset;
using lurvin_core::config::Config;
using lurvin_core::config::Method;
using lurvin_core::config::ToneStyle;
using lurvin_core::text::to_utf8;

// Files older than this version were written before the restoration of English words was on
// by default; reading one switches it on.
constexpr std::uint32_t SETTINGS_VERSION = 3;

// The bool keys in writer order, between "tone_style" and "auto_update".
struct ConfigFlag {
    std::string_view key;
    // Pointing at the member lets one row serve both read_line and to_text, so a flag added to the
    // table is read and written without further code.
    bool Config::*field;
};
constexpr std::array<ConfigFlag, 14> CONFIG_FLAGS = {{
    {"spell_check", &Config::spell_check},
    {"w_as_u", &Config::w_as_u},
    {"defer_w", &Config::defer_w},
    {"auto_restore", &Config::auto_restore},
    {"restore_double_letters", &Config::restore_double_letters},
    {"use_dictionary", &Config::use_dictionary},
    {"bracket_keys", &Config::bracket_keys},
    {"quick_telex", &Config::quick_telex},
    {"quick_consonants", &Config::quick_consonants},
    {"english_words", &Config::english_words},
    {"english_context", &Config::english_context},
    {"esc_restore", &Config::esc_restore},
    {"auto_capitalize", &Config::auto_capitalize},
    {"ctrl_verbatim", &Config::ctrl_verbatim},
}};

// The program flags in writer order, after "appearance".
struct ProgramFlag {
    std::string_view key;
    // These point into Settings itself, not into its config, hence a table of their own.
    bool Settings::*field;
};
constexpr std::array<ProgramFlag, 5> PROGRAM_FLAGS = {{
    {"remember_per_app", &Settings::remember_per_app},
    {"pause_non_latin", &Settings::pause_non_latin},
    {"warn_other_ime", &Settings::warn_other_ime},
    {"fix_address_bar", &Settings::fix_address_bar},
    {"reedit_word", &Settings::reedit_word},
}};

struct HotkeyKeyName {
    std::string_view key;
    hotkey::Action action;
};
constexpr std::array<HotkeyKeyName, 3> HOTKEY_KEYS = {{
    {"hotkey_toggle", hotkey::Action::Toggle},
    {"hotkey_method", hotkey::Action::Method},
    {"hotkey_settings", hotkey::Action::Settings},
}};

// What follows the prefix is the abbreviation: "macro.vn=Việt Nam" gives the pair "vn" and "Việt
// Nam".
constexpr std::string_view MACRO_PREFIX = "macro.";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

std::string_view bool_word(bool b) { return b ? "true" : "false"; }

std::string_view method_word(Method m) {
    switch (m) {
    case Method::SimpleTelex: return "simple_telex";
    case Method::Vni: return "vni";
    case Method::Telex: break;
    }
    // Telex is also what read_line falls back to for an unknown word, so both directions share one
    // default.
    return "telex";
}

std::string_view appearance_word(Appearance a) {
    switch (a) {
    case Appearance::Light: return "light";
    case Appearance::Dark: return "dark";
    case Appearance::System: break;
    }
    return "system";
}

std::string_view charset_word(Charset c) {
    switch (c) {
    case Charset::Tcvn3: return "tcvn3";
    case Charset::Vni: return "vni";
    // A charset without a word of its own is written as "unicode".
    default: return "unicode";
    }
}

// Unsigned 32-bit decimal with an optional leading '+'; anything else is 0.
std::uint32_t version_number(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return 0;
    std::uint64_t n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, n is below 2^32 before the next multiplication, so the 64-bit
        // product cannot overflow. 4294967296 gives 0, which from_text then treats as an old
        // version.
        if (n > UINT32_MAX) return 0;
    }
    return static_cast<std::uint32_t>(n);
}

bool is_install_id(std::string_view v) {
    if (v.size() < 16 || v.size() > 128) return false;
    return std::all_of(v.begin(), v.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// What a read gathers besides the settings themselves.
struct Reading {
    // Stays 0 when the file has no version line, which counts as older than SETTINGS_VERSION.
    std::uint32_t version = 0;
    macros::Pairs macro_lines;
    // The bundle identifiers of the rules read so far: a file may hold many thousands of
    // rules, and a search of the list for each would make the read quadratic.
    std::unordered_set<std::string> rule_ids;
};

// Applies one line to the settings. Lines without '=' and unknown keys are skipped. For most keys
// a repeated line replaces the earlier one; for "app" the first rule of an application stays.
void read_line(Settings& s, std::u32string_view line, Reading& reading) {
    // Only the first '=' separates, so a value may hold more of them: "macro.eq=a=b" gives the
    // value "a=b".
    const size_t eq = line.find(U'=');
    if (eq == std::u32string_view::npos) return;
    const std::u32string_view value32 = textutil::trim(line.substr(eq + 1));
    const std::string key = to_utf8(textutil::trim(line.substr(0, eq)));
    const std::string value = to_utf8(value32);

    if (key == "settings_version") {
        reading.version = version_number(value);
    } else if (key == "enabled") {
        // As with the other flags, only the exact word "true" switches it on; "True" or "1" reads
        // as false.
        s.enabled = value == "true";
    } else if (key == "method") {
        s.config.method = value == "vni"            ? Method::Vni
                          : value == "simple_telex" ? Method::SimpleTelex
                                                    : Method::Telex;
    } else if (key == "tone_style") {
        s.config.tone_style = value == "modern" ? ToneStyle::Modern : ToneStyle::Traditional;
    } else if (key == "auto_update") {
        s.auto_update = value == "true";
    } else if (key == "appearance") {
        s.appearance = value == "dark"    ? Appearance::Dark
                       : value == "light" ? Appearance::Light
                                          : Appearance::System;
    } else if (key == "install_id") {
        // An identifier of the wrong form is ignored and leaves the current one in place.
        if (is_install_id(value)) s.install_id = value;
    } else if (key == "app") {
        // insert both tests and records the identifier; its `second` is false when an earlier line
        // already had it, and the rule is then dropped. The rules thus stay unique and in file
        // order.
        if (auto rule = apps::AppRule::parse(value); rule && reading.rule_ids.insert(rule->bundle_id).second)
            s.rules.push_back(std::move(*rule));
    } else if (key == "charset") {
        // Unlike "method", an unknown word here changes nothing, so the value held so far stays.
        if (value == "unicode") s.config.charset = Charset::Unicode;
        else if (value == "tcvn3") s.config.charset = Charset::Tcvn3;
        else if (value == "vni") s.config.charset = Charset::Vni;
    } else if (key == "use_macros") {
        s.config.use_macros = value == "true";
    } else if (const auto f = std::find_if(CONFIG_FLAGS.begin(), CONFIG_FLAGS.end(),
                                           [&](const ConfigFlag& f) { return f.key == key; });
               f != CONFIG_FLAGS.end()) {
        s.config.*(f->field) = value == "true";
    } else if (const auto p = std::find_if(PROGRAM_FLAGS.begin(), PROGRAM_FLAGS.end(),
                                           [&](const ProgramFlag& p) { return p.key == key; });
               p != PROGRAM_FLAGS.end()) {
        s.*(p->field) = value == "true";
    } else if (const auto h = std::find_if(HOTKEY_KEYS.begin(), HOTKEY_KEYS.end(),
                                           [&](const HotkeyKeyName& h) { return h.key == key; });
               h != HOTKEY_KEYS.end()) {
        // A value that does not parse, an empty one included, clears the slot. That is how a
        // hotkey the user removed stays removed after a restart, whatever Settings starts with.
        s.hotkeys.slot(h->action) = hotkey::Hotkey::parse(value);
    } else if (key.starts_with(MACRO_PREFIX)) {
        // The key is cut again from the decoded line because the pairs hold code points. The
        // prefix is plain ASCII, so its length in bytes is also its length in code points.
        const std::u32string_view key32 = textutil::trim(line.substr(0, eq));
        reading.macro_lines.emplace_back(key32.substr(MACRO_PREFIX.size()), value32);
    }
}

// Writes one line. The value is cleaned because a line feed in it would end the line early, and
// the remainder would read back as a setting of its own. The key is written as given, so a caller
// with a free-form key must clean it first.
void put(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    out += textutil::without_controls(value);
    out += '\n';
}

// Gives `file` the second name `bad`, replacing an older one, without copying a byte. Never
// through a link: a link in `file`'s place is itself what gets the name.
std::error_code link_beside(const std::filesystem::path& file, const std::filesystem::path& bad) {
    // linkat does not replace an existing name, so the older copy has to go first; ENOENT only
    // means there was none.
    if (::unlink(bad.c_str()) != 0 && errno != ENOENT) return {errno, std::generic_category()};
    if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), 0) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool is_blank(std::u32string_view text) { return textutil::trim(text).empty(); }

}  // namespace

std::optional<std::filesystem::path> home_folder() {
    const char* home = std::getenv("HOME");
    // A relative HOME would make the settings path depend on the working directory. An empty one
    // is refused here too, as its first character is the terminator.
    if (home == nullptr || *home != '/') return std::nullopt;
    return std::filesystem::path(home);
}

std::optional<std::filesystem::path> Settings::path() {
    const auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / "Library" / "Application Support" / "lurvin" / "settings.ini";
}

std::optional<Settings> Settings::from_text(std::string_view bytes) {
    // Editors on some systems start a UTF-8 file with a byte-order mark; left in, it would
    // become part of the first key and hide it.
    if (bytes.starts_with(UTF8_BOM)) bytes.remove_prefix(UTF8_BOM.size());
    const auto text = lurvin_core::text::decode_utf8(bytes);
    // A blank text is refused rather than read as defaults, so a file cut down to nothing does not
    // pass for a user's choice.
    if (!text || is_blank(*text)) return std::nullopt;

    Settings s;
    Reading reading;
    std::u32string_view rest = *text;
    while (!rest.empty()) {
        const size_t nl = rest.find(U'\n');
        std::u32string_view line = rest.substr(0, nl);
        // Without a newline the whole rest must go: npos + 1 wraps to 0, which would remove
        // nothing and repeat the last line forever.
        rest.remove_prefix(nl == std::u32string_view::npos ? rest.size() : nl + 1);
        if (line.ends_with(U'\r')) line.remove_suffix(1);
        read_line(s, line, reading);
    }
    // Building the table once from all lines avoids sorting it at each one. Among equal
    // abbreviations the later line wins.
    s.config.macros = macros::table_of(reading.macro_lines);
    // This must follow the loop: the version line may stand anywhere, and the switch has to
    // override an "auto_restore=false" read from an old file. A version 2 file with that line ends
    // up with true, a version 3 file keeps false. As to_text writes the current version, a choice
    // made later survives.
    if (reading.version < SETTINGS_VERSION) s.config.auto_restore = true;
    return s;
}

std::string Settings::to_text() const {
    std::string out;
    put(out, "settings_version", std::to_string(SETTINGS_VERSION));
    put(out, "enabled", bool_word(enabled));
    put(out, "method", method_word(config.method));
    put(out, "tone_style", config.tone_style == ToneStyle::Modern ? "modern" : "traditional");
    for (const auto& f : CONFIG_FLAGS) put(out, f.key, bool_word(config.*(f.field)));
    put(out, "auto_update", bool_word(auto_update));
    for (const auto& h : HOTKEY_KEYS) {
        const auto& slot = hotkeys.slot(h.action);
        // An unset hotkey is written with an empty value instead of being left out, so that
        // reading it clears the slot rather than leaving a default there.
        put(out, h.key, slot ? slot->to_spec() : std::string());
    }
    put(out, "appearance", appearance_word(appearance));
    for (const auto& p : PROGRAM_FLAGS) put(out, p.key, bool_word(this->*(p.field)));
    if (!install_id.empty()) put(out, "install_id", install_id);
    for (const auto& rule : rules) {
        // A rule line cannot hold such an identifier; written anyway it would read back as a
        // different application or a broken line.
        if (!apps::is_storable_id(rule.bundle_id)) continue;
        put(out, "app", rule.to_line());
    }
    put(out, "charset", charset_word(config.charset));
    put(out, "use_macros", bool_word(config.use_macros));
    for (const auto& pair : config.macros.pairs()) {
        // put cleans only the value, so the abbreviation is cleaned here before it becomes part of
        // the key.
        put(out, std::string(MACRO_PREFIX) + textutil::without_controls(to_utf8(pair.key)),
            to_utf8(pair.text));
    }
    return out;
}

std::optional<Settings> Settings::load(const std::filesystem::path& file) {
    std::error_code error;
    const auto bytes = fileio::read_file(file, error);
    if (!bytes) {
        // No file yet is the normal state before the first save, so it succeeds with defaults.
        // Other errors give no value, since settings may exist that just could not be read.
        if (error == std::errc::no_such_file_or_directory) return Settings{};
        return std::nullopt;
    }
    return from_text(*bytes);
}

std::optional<Settings> Settings::reload() {
    const auto file = path();
    if (!file) return std::nullopt;
    return load(*file);
}

// Makes the folder if needed, keeps a copy of an old file that reads as no settings, then writes
// the new text. The first error ends the save, so a failed backup leaves the old file unreplaced.
std::error_code Settings::save_to(const std::filesystem::path& file) const {
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return error;
    }
    // A file that is not UTF-8, or too large to read, reads as no settings, so the programs
    // run on defaults and this save would replace the user's rules and expansions. Keep it
    // beside first, as private as the file itself.
    std::filesystem::path bad = file;
    bad += ".bad";
    std::error_code read_error;
    if (const auto old = fileio::read_file(file, read_error);
        old && !old->empty() && !lurvin_core::text::is_valid_utf8(*old)) {
        if (const std::error_code backup_error = fileio::write_file_atomic(bad, *old, file)) return backup_error;
    } else if (read_error == std::errc::file_too_large) {
        // The content is too large to be read and copied, so it gets a second name instead. This
        // relies on the write below putting a new file in place: both names share one content, and
        // writing into it would change the copy as well.
        if (const std::error_code backup_error = link_beside(file, bad)) return backup_error;
    }
    return fileio::write_file_atomic(file, to_text());
}

std::error_code Settings::save() const {
    const auto file = path();
    // Without a usable home folder there is nowhere to save, and the caller gets an error instead
    // of a silent success.
    if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
    return save_to(*file);
}

// The first rule with exactly this identifier decides. No identifier, or none that matches, gives
// empty-initialized overrides.
apps::AppOverrides Settings::overrides_for(std::optional<std::string_view> bundle_id) const {
    if (!bundle_id) return {};
    for (const auto& rule : rules) {
        if (rule.bundle_id == *bundle_id)
            return {rule.charset, rule.send_keys ? apps::SendMode::PerKey : apps::SendMode::Normal};
    }
    return {};
}

}  // namespace lurvin_prefs::settings

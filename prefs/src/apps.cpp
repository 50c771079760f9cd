#include "lurvin_prefs/apps.hpp"

#include <algorithm>
#include <array>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/settings.hpp"
#include "textutil.hpp"

namespace lurvin_prefs::apps {
namespace {

// Older rules make way for new ones beyond this many (always-English rules are kept).
constexpr std::size_t MAX_RULES = 100;

struct ModeWord {
    AppMode mode;
    std::string_view word;
};
constexpr std::array<ModeWord, 3> MODE_WORDS = {{
    {AppMode::Vi, "vi"},
    {AppMode::En, "en"},
    {AppMode::AlwaysEn, "always_en"},
}};

constexpr std::array<std::string_view, 5> CHARSET_DEBUG_NAMES = {"Unicode", "Composite", "Tcvn3",
                                                                 "Vni", "Cp1258"};

std::optional<Charset> charset_option(std::string_view word) {
    if (word == "vni") return Charset::Vni;
    if (word == "tcvn3") return Charset::Tcvn3;
    if (word == "unicode") return Charset::Unicode;
    return std::nullopt;
}

std::string_view charset_word(Charset c) {
    switch (c) {
    case Charset::Tcvn3: return "tcvn3";
    case Charset::Vni: return "vni";
    default: return "unicode";
    }
}

AppRule* find_rule(settings::Settings& s, std::string_view bundle_id) {
    const auto it = std::find_if(s.rules.begin(), s.rules.end(),
                                 [&](const AppRule& r) { return r.bundle_id == bundle_id; });
    return it == s.rules.end() ? nullptr : &*it;
}

// The rule follows the on/off state, except an always-English rule, which never changes.
void follow_enabled(settings::Settings& s, std::string_view bundle_id) {
    if (AppRule* rule = find_rule(s, bundle_id); rule && rule->mode != AppMode::AlwaysEn)
        rule->mode = s.enabled ? AppMode::Vi : AppMode::En;
}

void restore(settings::Settings& s, AppState& state, std::string_view bundle_id) {
    if (state.saved_enabled) {
        s.enabled = *state.saved_enabled;
        state.saved_enabled.reset();
    }
    follow_enabled(s, bundle_id);
}

}  // namespace

std::optional<AppRule> AppRule::parse(std::string_view value) {
    const size_t bar = value.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    std::string_view head = value.substr(0, bar);

    AppRule rule;
    size_t comma = head.find(',');
    const std::string word = textutil::trim(head.substr(0, comma));
    const auto mode = std::find_if(MODE_WORDS.begin(), MODE_WORDS.end(),
                                   [&](const ModeWord& m) { return m.word == word; });
    if (mode == MODE_WORDS.end()) return std::nullopt;
    rule.mode = mode->mode;

    while (comma != std::string_view::npos) {
        head.remove_prefix(comma + 1);
        comma = head.find(',');
        const std::string piece = textutil::trim(head.substr(0, comma));
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view name = std::string_view(piece).substr(0, eq);
        if (name == "charset") rule.charset = charset_option(textutil::trim(piece.substr(eq + 1)));
        else if (piece == "send=keys") rule.send_keys = true;
    }

    const std::string_view rest = value.substr(bar + 1);
    const size_t bar2 = rest.find('|');
    // What the writer could not store is not read either: a rule the next save would drop, or a
    // name it would change, would make a read, a save and a read disagree.
    rule.bundle_id = textutil::trim(rest.substr(0, bar2));
    if (!is_storable_id(rule.bundle_id)) return std::nullopt;
    if (bar2 != std::string_view::npos)
        rule.name = textutil::trim(textutil::without_controls(rest.substr(bar2 + 1)));
    if (rule.name.empty()) rule.name = rule.bundle_id;
    return rule;
}

std::string AppRule::to_line() const {
    std::string line;
    for (const auto& m : MODE_WORDS)
        if (m.mode == mode) line = m.word;
    if (charset) {
        line += ",charset=";
        line += charset_word(*charset);
    }
    if (send_keys) line += ",send=keys";
    std::string shown = textutil::trim(textutil::without_controls(name));
    line += '|';
    line += textutil::without_controls(bundle_id);
    line += '|';
    line += shown.empty() ? textutil::without_controls(bundle_id) : shown;
    return line;
}

std::string AppOverrides::debug_text() const {
    std::string out = "AppOverrides { charset: ";
    if (charset) {
        out += "Some(";
        out += CHARSET_DEBUG_NAMES.at(static_cast<size_t>(*charset));
        out += ')';
    } else {
        out += "None";
    }
    out += send == SendMode::PerKey ? ", send: PerKey }" : ", send: Normal }";
    return out;
}

bool is_storable_id(std::string_view bundle_id) {
    return !bundle_id.empty() && bundle_id.find('|') == std::string_view::npos &&
           lurvin_core::text::is_valid_utf8(bundle_id) && !textutil::has_control(bundle_id);
}

bool track_app(settings::Settings& s, AppState& state, std::string_view bundle_id,
               std::string_view name) {
    const std::string id = textutil::trim(bundle_id);
    if (id.empty() || state.current_app == id) return false;
    state.current_app = id;
    const bool before = s.enabled;
    // Names come from other applications: a line end in one must not reach the file, and the
    // rule must hold what the file will give back, or every switch would look like a rename.
    const std::string clean_name = textutil::trim(textutil::without_controls(name));
    bool rules_changed = false;

    if (AppRule* rule = find_rule(s, id)) {
        if (!clean_name.empty() && clean_name != rule->name) {
            rule->name = clean_name;
            rules_changed = true;
        }
        if (rule->mode == AppMode::AlwaysEn) {
            if (!state.saved_enabled) state.saved_enabled = s.enabled;
            s.enabled = false;
        } else if (s.remember_per_app) {
            state.saved_enabled.reset();
            s.enabled = rule->mode == AppMode::Vi;
        } else {
            restore(s, state, id);
        }
    } else {
        // An identifier that the rule line cannot hold gets no rule; the application is still
        // the current one, so nothing is recorded in another application's rule. Trimming
        // has replaced bytes that are not UTF-8, so those are judged on the identifier given.
        if (is_storable_id(id) && lurvin_core::text::is_valid_utf8(bundle_id)) {
            if (s.rules.size() >= MAX_RULES) {
                const auto oldest = std::find_if(s.rules.begin(), s.rules.end(), [](const AppRule& r) {
                    return r.mode != AppMode::AlwaysEn;
                });
                if (oldest != s.rules.end()) s.rules.erase(oldest);
            }
            s.rules.push_back(AppRule{id, clean_name.empty() ? id : clean_name, false,
                                      before ? AppMode::Vi : AppMode::En, std::nullopt});
            rules_changed = true;
        }
        restore(s, state, id);
    }
    return rules_changed || s.enabled != before;
}

void remember_mode(settings::Settings& s, const AppState& state) {
    if (s.remember_per_app && state.current_app) follow_enabled(s, *state.current_app);
}

}  // namespace lurvin_prefs::apps

#include "lurvin_prefs/autostart.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/app_id.hpp"
#include "lurvin_prefs/engine.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_prefs/process.hpp"
#include "lurvin_prefs/settings.hpp"

namespace lurvin_prefs::autostart {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PROGRAM_KEY = "<key>ProgramArguments</key>";
constexpr std::string_view STRING_OPEN = "<string>";
constexpr std::string_view STRING_CLOSE = "</string>";

// Set while the system runs the application from a randomised read-only copy; a path seen
// there is no place to start from at the next login.
constexpr std::string_view TRANSLOCATED = "/AppTranslocation/";

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// A path as text; bytes that are not UTF-8 become U+FFFD, as the list must be valid XML.
std::string path_text(const fs::path& p) {
    return lurvin_core::text::to_utf8(lurvin_core::text::from_utf8(p.native()));
}

std::vector<std::string_view> components(std::string_view p) {
    std::vector<std::string_view> parts;
    if (p.starts_with('/')) parts.push_back("/");
    size_t pos = 0;
    while (pos <= p.size()) {
        size_t end = p.find('/', pos);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view part = p.substr(pos, end - pos);
        // "." counts only where it leads a relative path; elsewhere it names the same folder.
        if (!part.empty() && (part != "." || (parts.empty() && pos == 0))) parts.push_back(part);
        pos = end + 1;
    }
    return parts;
}

}  // namespace

namespace imp {

std::optional<fs::path> plist_path() {
    const auto home = settings::home_folder();
    if (!home) return std::nullopt;
    return *home / "Library" / "LaunchAgents" / (std::string(BUNDLE_ID) + ".plist");
}

std::string escape(std::string_view path) {
    // "&" first, or the "&" of the other two replacements would be escaped again.
    return replace_all(replace_all(replace_all(path, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

std::string unescape(std::string_view text) {
    // "&amp;" last, so that an escaped "&lt;" ("&amp;lt;") comes back as "&lt;", not "<".
    return replace_all(replace_all(replace_all(text, "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
}

std::string plist_text(const fs::path& program) {
    std::string t;
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    t += "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    t += "<plist version=\"1.0\">\n";
    t += "<dict>\n";
    t += "  <key>Label</key>\n";
    t += "  <string>" + std::string(BUNDLE_ID) + "</string>\n";
    t += "  <key>ProgramArguments</key>\n";
    t += "  <array>\n";
    t += "    <string>" + escape(path_text(program)) + "</string>\n";
    t += "  </array>\n";
    t += "  <key>RunAtLoad</key>\n";
    t += "  <true/>\n";
    t += "  <key>LimitLoadToSessionType</key>\n";
    t += "  <string>Aqua</string>\n";
    t += "  <key>ProcessType</key>\n";
    t += "  <string>Interactive</string>\n";
    t += "</dict>\n";
    t += "</plist>\n";
    return t;
}

std::optional<std::string> stored_program(std::string_view plist) {
    const size_t key = plist.find(PROGRAM_KEY);
    if (key == std::string_view::npos) return std::nullopt;
    const size_t open = plist.find(STRING_OPEN, key + PROGRAM_KEY.size());
    if (open == std::string_view::npos) return std::nullopt;
    const size_t start = open + STRING_OPEN.size();
    const size_t close = plist.find(STRING_CLOSE, start);
    if (close == std::string_view::npos) return std::nullopt;
    std::string program = unescape(plist.substr(start, close - start));
    if (program.empty()) return std::nullopt;
    return program;
}

bool same_path(std::string_view a, std::string_view b) { return components(a) == components(b); }

bool write_plist(const fs::path& plist, const fs::path& program) {
    const std::string text = plist_text(program);
    std::error_code ec;
    fs::create_directories(plist.parent_path(), ec);
    if (ec) return false;
    return !fileio::write_file_atomic(plist, text);
}

bool set(const fs::path& program) {
    const auto plist = plist_path();
    return plist && write_plist(*plist, program);
}

bool set_enabled(bool on, const std::optional<fs::path>& plist, const std::optional<fs::path>& program) {
    if (!plist || !program) return false;
    if (on) return write_plist(*plist, *program);
    std::error_code ec;
    if (fs::remove(*plist, ec) || !ec) return true;
    std::error_code gone;
    return fs::symlink_status(*plist, gone).type() == fs::file_type::not_found;
}

void repair(const std::optional<fs::path>& plist, const fs::path& current) {
    const std::string current_text = path_text(current);
    if (current_text.find(TRANSLOCATED) != std::string::npos) return;
    if (!plist) return;
    std::error_code ec;
    const auto text = fileio::read_file(*plist, ec);
    // A list that is not UTF-8 was not written by us; its program cannot be read reliably,
    // so it is left as it is.
    if (!text || !lurvin_core::text::is_valid_utf8(*text)) return;
    const auto stored = stored_program(*text);
    if (!stored || same_path(*stored, current_text)) return;
    // Another copy that still exists keeps its start at login.
    std::error_code missing;
    static_cast<void>(fs::status(fs::path(*stored), missing));
    if (!missing) return;
    write_plist(*plist, current);
}

}  // namespace imp

bool is_enabled() {
    const auto plist = imp::plist_path();
    std::error_code ec;
    return plist && fs::exists(*plist, ec);
}

bool set_enabled(bool on) { return imp::set_enabled(on, imp::plist_path(), engine::exe_path()); }

void repair() {
    const auto current = engine::exe_path();
    if (!current) return;
    imp::repair(imp::plist_path(), *current);
}

}  // namespace lurvin_prefs::autostart

/*
 * Checks how settings pass between a Settings value, its text form and the file under HOME. Text
 * cases go through from_text and to_text; disk cases go through save() and reload(), with spit()
 * and slurp() handling raw bytes around the parser. Mostly whole Settings values are compared, so
 * a line that disturbs an unrelated field fails as well. Settings::path() follows HOME at the time
 * of the call, so a test that touches the disk must construct its TempHome before asking for the
 * path.
 */
#include "lurvin_prefs/settings.hpp"

#include <sys/stat.h>

#include <functional>

#include "lurvin_core/text.hpp"
#include "temp_home.hpp"

using namespace lurvin_prefs;
using lurvin_core::charset::Charset;
using lurvin_core::config::Method;
using lurvin_core::config::ToneStyle;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;
using lurvin_prefs::testing::TempHome;
using settings::Appearance;
using settings::Settings;

namespace {

// Compared byte for byte with what default settings write, so key order, spelling and the final
// newline all count. A new key, or a changed default, needs an edit here too.
const std::string DEFAULT_FILE =
    "settings_version=3\n"
    "enabled=true\n"
    "method=telex\n"
    "tone_style=traditional\n"
    "spell_check=true\n"
    "w_as_u=true\n"
    "defer_w=false\n"
    "auto_restore=true\n"
    "restore_double_letters=false\n"
    "use_dictionary=false\n"
    "bracket_keys=false\n"
    "quick_telex=false\n"
    "quick_consonants=false\n"
    "english_words=false\n"
    "english_context=true\n"
    "esc_restore=false\n"
    "auto_capitalize=false\n"
    "ctrl_verbatim=false\n"
    "auto_update=true\n"
    "hotkey_toggle=ctrl+shift\n"
    "hotkey_method=\n"
    "hotkey_settings=\n"
    "appearance=system\n"
    "remember_per_app=false\n"
    "pause_non_latin=true\n"
    "warn_other_ime=true\n"
    "fix_address_bar=true\n"
    "reedit_word=false\n"
    "charset=unicode\n"
    "use_macros=true\n";

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// When nothing was parsed the failure is already recorded, so the defaults handed back cannot make
// a case that expects defaults pass.
Settings read(const std::string& text) {
    auto s = Settings::from_text(text);
    EXPECT_TRUE(s.has_value()) << "no settings from " << text;
    return s.value_or(Settings{});
}

// Keeps the order in which pairs() yields the entries, so comparisons against a list check the
// sorting as well as the content.
std::vector<std::pair<std::string, std::string>> pairs_of(const Settings& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& p : s.config.macros.pairs())
        out.emplace_back(lurvin_core::text::to_utf8(p.key), lurvin_core::text::to_utf8(p.text));
    return out;
}

lurvin_core::macros::Macros macros_of(std::initializer_list<std::pair<std::u32string, std::u32string>> list) {
    lurvin_core::macros::Macros m;
    for (const auto& [k, v] : list) m.insert(k, v);
    return m;
}

}  // namespace

// The changes to HOME below are undone by TempHome's destructor, so later tests in the same
// process see the original value.
TEST(SettingsPath, LiesUnderHome) {
    TempHome home;
    EXPECT_EQ(Settings::path(), home.path() / "Library/Application Support/lurvin/settings.ini");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(Settings::path(), std::nullopt) << "an empty HOME would mean the working folder";
    ::unsetenv("HOME");
    EXPECT_EQ(Settings::path(), std::nullopt);
}

// Separates two outcomes a caller must not confuse: no file means a first start with defaults,
// while a file that exists but yields nothing gives none. The missing-file check has to come
// before the first spit().
TEST(SettingsReload, MissingFileGivesDefaultsAndUnreadableGivesNone) {
    TempHome home;
    const auto file = *Settings::path();
    EXPECT_EQ(Settings::reload(), Settings{});

    // U+3000 is the ideographic space, so blankness is not limited to ASCII. C0 AF is an overlong
    // form that UTF-8 forbids; it makes the whole file unreadable even though the line before it
    // is well formed.
    const std::pair<const char*, std::string> none_cases[] = {
        {"empty", ""},
        {"blank", "\n  \r\n\t\n\u3000"},
        {"not UTF-8", "enabled=false\n\xC0\xAF\n"},
    };
    for (const auto& [what, text] : none_cases) {
        spit(file, text);
        EXPECT_EQ(Settings::reload(), std::nullopt) << what;
    }

    std::filesystem::remove(file);
    // The path exists but cannot be read as a file, which must not be taken for a missing file and
    // answered with defaults.
    std::filesystem::create_directory(file);
    EXPECT_EQ(Settings::reload(), std::nullopt) << "a folder in the file's place";

    ::unsetenv("HOME");
    EXPECT_EQ(Settings::reload(), std::nullopt) << "no HOME";
}

TEST(SettingsFile, DefaultsAreWrittenByteForByte) {
    EXPECT_EQ(Settings{}.to_text(), DEFAULT_FILE);
    EXPECT_EQ(read(DEFAULT_FILE), Settings{});
}

TEST(SettingsFile, OldFilesTurnEnglishRestorationOn) {
    // A version below 3, or one that cannot be read, forces auto_restore to true over the false in
    // the file. "+3" reads as 3 and 4 is accepted as later, so both keep false; 99999999999 does
    // not fit in 32 bits and has the same result as "abc" or no version line.
    const struct {
        const char* version_line;
        bool auto_restore;
    } cases[] = {
        {"", true}, {"settings_version=2\n", true}, {"settings_version=3\n", false},
        {"settings_version=abc\n", true}, {"settings_version=+3\n", false},
        {"settings_version=4\n", false}, {"settings_version=99999999999\n", true},
        {"settings_version=-3\n", true},
    };
    for (const auto& c : cases) {
        const Settings s = read(std::string(c.version_line) + "auto_restore=false\n");
        EXPECT_EQ(s.config.auto_restore, c.auto_restore) << '"' << c.version_line << '"';
    }
    Settings want;
    want.enabled = false;
    EXPECT_EQ(read("enabled=false"), want) << "a lone line reads as the defaults with it";
}

// Starts from the defaults and applies the edit a line should cause; an empty edit means the text
// must leave the defaults standing.
TEST(SettingsFile, ValuesReadByEachKeysRule) {
    using Edit = std::function<void(Settings&)>;
    // Keys match case-sensitively, and for the switches tried here a value other than "true" after
    // trimming means false. Repeated lines differ by key: an unknown method falls back to the
    // default even after a good one, while an unknown charset or a refused install_id leaves the
    // earlier good value. An install_id needs at least 16 characters (15 are refused) from
    // letters, digits, "-" and "_". A bare letter clears a hotkey, but a function key may stand
    // alone.
    const struct {
        const char* lines;
        Edit edit;
    } cases[] = {
        {"enabled=false", [](Settings& s) { s.enabled = false; }},
        {"  enabled =  false  \r", [](Settings& s) { s.enabled = false; }},
        {"enabled=True", [](Settings& s) { s.enabled = false; }},
        {"enabled=1", [](Settings& s) { s.enabled = false; }},
        {"enabled=", [](Settings& s) { s.enabled = false; }},
        {"Enabled=false", [](Settings&) {}},
        {"enabled false", [](Settings&) {}},
        {"nonsense=1", [](Settings&) {}},
        {"english_words= true ", [](Settings& s) { s.config.english_words = true; }},
        {"reedit_word=true\nreedit_word=false\nreedit_word=true", [](Settings& s) { s.reedit_word = true; }},
        {"method=vni", [](Settings& s) { s.config.method = Method::Vni; }},
        {"method=simple_telex", [](Settings& s) { s.config.method = Method::SimpleTelex; }},
        {"method=vni\nmethod=VNI", [](Settings&) {}},
        {"tone_style=modern", [](Settings& s) { s.config.tone_style = ToneStyle::Modern; }},
        {"appearance=dark", [](Settings& s) { s.appearance = Appearance::Dark; }},
        {"appearance=light", [](Settings& s) { s.appearance = Appearance::Light; }},
        {"appearance=Dark", [](Settings&) {}},
        {"charset=tcvn3", [](Settings& s) { s.config.charset = Charset::Tcvn3; }},
        {"charset=vni\ncharset=cp1258", [](Settings& s) { s.config.charset = Charset::Vni; }},
        {"use_macros=false", [](Settings& s) { s.config.use_macros = false; }},
        {"hotkey_toggle=", [](Settings& s) { s.hotkeys.toggle.reset(); }},
        {"hotkey_toggle=k", [](Settings& s) { s.hotkeys.toggle.reset(); }},
        {"hotkey_method = Ctrl + Alt + M",
         [](Settings& s) { s.hotkeys.method = hotkey::Hotkey::parse("ctrl+alt+m"); }},
        {"hotkey_settings=f5", [](Settings& s) { s.hotkeys.settings = hotkey::Hotkey::parse("f5"); }},
        {"install_id=abcdef0123456789", [](Settings& s) { s.install_id = "abcdef0123456789"; }},
        {"install_id=abcdef012345678", [](Settings&) {}},
        {"install_id=abcdef01234567.89", [](Settings&) {}},
        {"install_id=abcdef0123456789_-\ninstall_id=short",
         [](Settings& s) { s.install_id = "abcdef0123456789_-"; }},
        {"install_id=bad.one\ninstall_id=ZZZZ-zzzz_0000-99",
         [](Settings& s) { s.install_id = "ZZZZ-zzzz_0000-99"; }},
        {"app=en|a.b|First\napp=vi|a.b|Second\napp=vi|c.d|",
         [](Settings& s) {
             // The first line for an identifier wins, so "Second" and its mode are dropped, and a
             // rule without a name takes its identifier as the name.
             s.rules = {{"a.b", "First", false, apps::AppMode::En, std::nullopt},
                        {"c.d", "c.d", false, apps::AppMode::Vi, std::nullopt}};
         }},
        {"app=nonsense\napp=VI|x|y", [](Settings&) {}},
    };
    for (const auto& c : cases) {
        Settings want;
        c.edit(want);
        // The version line in front keeps the auto_restore migration out of the comparison.
        EXPECT_EQ(read(std::string("settings_version=3\n") + c.lines), want) << c.lines;
    }
}

TEST(SettingsFile, ExpansionLinesAreCollectedCleanedAndSorted) {
    // Keys are trimmed and lower-cased, including Đ to đ, and a later line replaces an earlier
    // one, so "Ko" and then "ko" leave one entry with the second text. Entries with a digit in the
    // key, an empty key or an empty text are dropped.
    const Settings s = read(
        "macro.vn=Việt Nam\n"
        "macro.Ko=không\n"
        "macro.ko= không có \n"
        "macro.a1=digit\n"
        "macro.empty=\n"
        "macro.=nothing\n"
        "macro. ĐC =được\n"
        "macro.bc=bao cao\n");
    // đ is U+0111, above the ASCII letters, so "đc" sorts after "vn" and not beside d.
    EXPECT_EQ(pairs_of(s), (std::vector<std::pair<std::string, std::string>>{
                               {"bc", "bao cao"}, {"ko", "không có"}, {"vn", "Việt Nam"}, {"đc", "được"}}));
}

TEST(SettingsFile, RichSettingsRoundTrip) {
    Settings s;
    s.enabled = !s.enabled;
    s.auto_update = !s.auto_update;
    s.remember_per_app = !s.remember_per_app;
    s.pause_non_latin = !s.pause_non_latin;
    s.warn_other_ime = !s.warn_other_ime;
    s.fix_address_bar = !s.fix_address_bar;
    s.reedit_word = !s.reedit_word;
    s.appearance = Appearance::Light;
    auto& c = s.config;
    // Flipping instead of assigning moves every listed flag off its default, so a key forgotten by
    // the writer or the reader comes back different. A new flag is covered only once it is added
    // to this list.
    for (bool* flag : {&c.spell_check, &c.w_as_u, &c.defer_w, &c.auto_restore, &c.restore_double_letters,
                       &c.use_dictionary, &c.bracket_keys, &c.quick_telex, &c.quick_consonants,
                       &c.english_words, &c.english_context, &c.esc_restore, &c.auto_capitalize,
                       &c.ctrl_verbatim, &c.use_macros})
        *flag = !*flag;
    c.method = Method::SimpleTelex;
    c.tone_style = ToneStyle::Modern;
    c.charset = Charset::Vni;
    c.macros = macros_of({{U"đc", U"được"}, {U"vn", U"Việt Nam"}, {U"ko", U"không | = có"}});
    s.hotkeys.toggle = hotkey::Hotkey::parse("f12");
    s.hotkeys.method = hotkey::Hotkey::parse("ctrl+alt+shift+win+k");
    s.hotkeys.settings = hotkey::Hotkey::parse("win+space");
    s.install_id = "0123456789abcdef-_XYZ";
    // A name may contain "|", the field separator, and must come back whole. Charset::Unicode set
    // on a rule must also stay distinct from no charset, which follows the general setting.
    s.rules = {
        {"com.apple.Terminal", "Terminal", true, apps::AppMode::AlwaysEn, Charset::Tcvn3},
        {"org.x", "Tên | có gạch", false, apps::AppMode::En, Charset::Unicode},
        {"lurvin-sample", "lurvin-sample", true, apps::AppMode::Vi, std::nullopt},
    };

    const auto back = Settings::from_text(s.to_text());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s) << s.to_text();
    EXPECT_EQ(back->config.auto_restore, false) << "the written version must stop the migration";
}

// Covers values the file cannot carry: they are dropped or replaced, and the rest must still come
// back intact.
TEST(SettingsFile, LossyRoundTrips) {
    Settings s;
    s.install_id = "too-short";
    s.config.charset = Charset::Composite;
    s.config.macros = macros_of({{U"vn", U"Việt Nam"}, {U"a1", U"digit"}});
    s.rules = {{"a.b", "One", false, apps::AppMode::Vi, std::nullopt},
               {"a.b", "Two", false, apps::AppMode::En, std::nullopt},
               {" c.d ", " Spaced ", false, apps::AppMode::Vi, std::nullopt}};
    const std::string text = s.to_text();
    // The newlines on both sides make this match a complete line, not part of a longer one.
    EXPECT_NE(text.find("\ncharset=unicode\n"), std::string::npos);

    // The short install_id and the Composite charset come back as defaults, the "a1" macro and the
    // second "a.b" rule are gone, and the blanks around "c.d" and its name are trimmed.
    Settings want;
    want.config.macros = macros_of({{U"vn", U"Việt Nam"}});
    want.rules = {{"a.b", "One", false, apps::AppMode::Vi, std::nullopt},
                  {"c.d", "Spaced", false, apps::AppMode::Vi, std::nullopt}};
    EXPECT_EQ(Settings::from_text(text), want);

    s.config.charset = Charset::Cp1258;
    EXPECT_EQ(Settings::from_text(s.to_text())->config.charset, Charset::Unicode);
}

TEST(SettingsFile, WhatIsReadIsWhatTheNextSaveWrites) {
    TempHome home;
    const auto file = *Settings::path();
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const auto rule = [](const char* id, const char* name) {
        return apps::AppRule{id, name, false, apps::AppMode::Vi, std::nullopt};
    };
    // A control character in a macro text or a rule name becomes one blank, and blanks at the ends
    // are then trimmed: a, 01, 02, b, 7F gives "a  b". C2 85 and C2 9F encode the controls U+0085
    // and U+009F. In an identifier a control character discards the rule. Some literals are split
    // because a \x escape would swallow a following hex digit such as b.
    const struct {
        std::string line;
        Pairs pairs;
        std::vector<apps::AppRule> rules;
    } cases[] = {
        {"macro.xx=\x1b\x1b", {}, {}},
        {"macro.ko=không\x07", {{"ko", "không"}}, {}},
        {"macro.ab=a\x01\x02" "b\x7f", {{"ab", "a  b"}}, {}},
        {"macro.cr=a\rb\r", {{"cr", "a b"}}, {}},
        {"macro.nl=\xc2\x85x\xc2\x9f" "y", {{"nl", "x y"}}, {}},
        {"app=vi|com.ex\x01" "ample|Ex", {}, {}},
        {"app=vi|com.a|Ex\x01", {}, {rule("com.a", "Ex")}},
        {"app=vi|com.b|A\x1b" "B", {}, {rule("com.b", "A B")}},
        {"app=vi|com.c|\x07", {}, {rule("com.c", "com.c")}},
    };
    for (const auto& c : cases) {
        spit(file, "settings_version=3\n" + c.line + "\n");
        const auto first = Settings::reload();
        ASSERT_TRUE(first.has_value()) << c.line;
        EXPECT_EQ(pairs_of(*first), c.pairs) << c.line;
        EXPECT_EQ(first->rules, c.rules) << c.line;
        // save() returns a std::error_code, which converts to true on failure, so ASSERT_FALSE
        // demands success.
        ASSERT_FALSE(first->save());
        EXPECT_EQ(Settings::reload(), first) << "a save changed what was read from " << c.line;
    }
}

TEST(SettingsSave, WritesTheFileCreatingItsFolders) {
    TempHome home;
    Settings s;
    s.enabled = false;
    ASSERT_FALSE(s.save());
    EXPECT_EQ(Settings::reload(), s);
    // Counts the entries of the folder; one means that the settings file is alone there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.settings_dir()), {}), 1)
        << "a temporary file was left behind";

    ::unsetenv("HOME");
    EXPECT_EQ(s.save(), std::errc::no_such_file_or_directory);
}

TEST(SettingsSave, FailedWriteKeepsTheOldFile) {
    TempHome home;
    Settings old;
    // Values unlike the defaults, so that the old file can be told from one the child replaced.
    old.rules = {{"com.a", "A", true, apps::AppMode::AlwaysEn, Charset::Vni}};
    old.config.macros = macros_of({{U"vn", U"Việt Nam"}});
    ASSERT_FALSE(old.save());
    // The default text passes 64 bytes within its first four lines (19 + 13 + 13 + 23 = 68), so
    // the write must hit the cap. The child inherits HOME and therefore aims at the same file.
    const int result = lurvin_prefs::testing::in_child_with_file_size_limit(
        64, [] { return Settings{}.save() == std::errc::file_too_large ? 0 : 1; });
    EXPECT_EQ(result, 0) << "the failed save killed the program (-1) or was not reported (1)";
    EXPECT_EQ(Settings::reload(), old) << "a failed save lost the file";
}

TEST(SettingsSave, KeepsThePermissionsOfTheFile) {
    TempHome home;
    const auto file = *Settings::path();
    // An existing file keeps its mode whatever the umask: 0664 stays 0664 under 022. A new file
    // gets 0666 without the umask bits, so 022 gives 0644 and 077 gives 0600. With 0400 the save
    // must succeed although the mode denies its owner writing.
    const struct {
        std::optional<mode_t> before;  // none: no file yet
        mode_t umask;
        mode_t after;
    } cases[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0400, 022, 0400}, {0664, 022, 0664},
        {0644, 077, 0644}, {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        if (c.before) {
            ASSERT_FALSE(Settings{}.save());
            ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
        }
        Settings s;
        s.enabled = false;
        // The umask belongs to the whole process, so the result of save() is stored and the old
        // mask put back before the assertion, which would leave the function on failure.
        const mode_t old_umask = ::umask(c.umask);
        const std::error_code error = s.save();
        ::umask(old_umask);
        ASSERT_FALSE(error) << error.message();
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << "was " << c.before.value_or(0) << ", umask " << c.umask;
        EXPECT_EQ(Settings::reload(), s);
    }
}

TEST(SettingsSave, FolderThatCannotBeCreatedFails) {
    TempHome home;
    // spit() creates Library and puts a plain file where the next folder belongs, so no folder can
    // be made beneath it.
    spit(home.path() / "Library" / "Application Support", "a file, not a folder");
    EXPECT_TRUE(Settings{}.save());
}

// Line breaks in a macro text or rule name must turn into blanks, keeping the value on one line.
// An identifier holding a line break or "|" costs the whole rule. `enabled` defaults to true, so a
// line that slipped through would show as false.
TEST(SettingsSave, ValuesCannotInjectLines) {
    Settings s;
    s.config.macros = macros_of({{U"vn", U"Việt\nenabled=false\nmacro.x=boom"}});
    s.install_id = "0123456789abcdef\nenabled=false";
    s.rules = {{"a.b", "Evil\r\nenabled=false\nmacro.y=boom", false, apps::AppMode::Vi, std::nullopt},
               {"c.d\nenabled=false", "x", false, apps::AppMode::Vi, std::nullopt},
               {"e|f", "x", false, apps::AppMode::Vi, std::nullopt}};
    const auto back = Settings::from_text(s.to_text());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->enabled);
    EXPECT_EQ(pairs_of(*back), (std::vector<std::pair<std::string, std::string>>{
                                   {"vn", "Việt enabled=false macro.x=boom"}}));
    EXPECT_EQ(back->install_id, "");
    ASSERT_EQ(back->rules.size(), 1u) << s.to_text();
    // CR and LF are replaced one by one, hence the two blanks after "Evil".
    EXPECT_EQ(back->rules[0].name, "Evil  enabled=false macro.y=boom");
}

TEST(SettingsSave, UnreadableFileIsKeptBesideBeforeItIsReplaced) {
    TempHome home;
    const auto file = *Settings::path();
    auto bad = file;
    bad += ".bad";
    // EA is ê in Latin-1, but in UTF-8 it must be followed by continuation bytes, so the "t" after
    // it makes the file unreadable.
    const std::string latin1 = "enabled=true\nmacro.vn=Vi\xEAt Nam\n";
    spit(file, latin1);
    ASSERT_EQ(Settings::reload(), std::nullopt);
    ASSERT_FALSE(Settings{}.save());
    EXPECT_EQ(slurp(bad), latin1);
    EXPECT_EQ(Settings::reload(), Settings{});

    ASSERT_FALSE(Settings{}.save());
    EXPECT_EQ(slurp(bad), latin1) << "a good file must not replace the kept one";

    // A later unreadable file does replace the copy kept from the earlier one.
    spit(file, "\xFF later");
    ASSERT_FALSE(Settings{}.save());
    EXPECT_EQ(slurp(bad), "\xFF later");

    // Clears the earlier copy first; otherwise the final check would find that one.
    std::filesystem::remove(bad);
    spit(file, "");
    ASSERT_FALSE(Settings{}.save());
    EXPECT_FALSE(std::filesystem::exists(bad)) << "an empty file holds nothing to keep";
}

TEST(SettingsSave, TheCopyKeptBesideIsAsPrivateAsTheFile) {
    TempHome home;
    const auto file = *Settings::path();
    auto bad = file;
    bad += ".bad";
    for (const bool old_copy : {false, true}) {
        if (old_copy) spit(bad, "older");
        // The first pass leaves a copy with mode 0600, and writing over it keeps that mode.
        // Widening it to 0644 shows that the result follows the settings file, not the older copy.
        if (old_copy) std::filesystem::permissions(bad, std::filesystem::perms(0644));
        spit(file, "macro.so=\xFF 0123");
        ::chmod(file.c_str(), 0600);
        ASSERT_FALSE(Settings{}.save());
        struct stat st {};
        ASSERT_EQ(::stat(bad.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << "an earlier copy: " << old_copy;
        EXPECT_EQ(slurp(bad), "macro.so=\xFF 0123");
    }
}

// The rule's true flag becomes PerKey sending. Identifiers match case-sensitively, so "A" finds
// nothing, and "b" yields plain defaults because its mode is not part of the overrides.
TEST(SettingsOverrides, FirstRuleForTheApplication) {
    Settings s;
    s.rules = {{"a", "A", true, apps::AppMode::Vi, Charset::Tcvn3},
               {"b", "B", false, apps::AppMode::En, std::nullopt}};
    EXPECT_EQ(s.overrides_for("a"), (apps::AppOverrides{Charset::Tcvn3, apps::SendMode::PerKey}));
    EXPECT_EQ(s.overrides_for("b"), apps::AppOverrides{});
    EXPECT_EQ(s.overrides_for("A"), apps::AppOverrides{});
    EXPECT_EQ(s.overrides_for(std::nullopt), apps::AppOverrides{});
}

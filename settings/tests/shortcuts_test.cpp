// The text-expansion page: the exchange text and its reader, merging, the form, the table's
// search and deletion, and the file go-tat.txt.
#include "lurvin_settings/shortcuts.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/macros.hpp"
#include "page_gui.hpp"

using namespace lurvin_settings;
namespace sc = lurvin_settings::shortcuts;
using lurvin_core::macros::Macros;
using lurvin_prefs::macros::to_list;

namespace {

Macros table_of(std::initializer_list<std::pair<std::u32string, std::u32string>> pairs) {
    Macros table;
    for (const auto& [key, text] : pairs) table.insert(key, text);
    return table;
}

std::string phrase_of(const Macros& table, std::u32string_view key) {
    for (const auto& pair : table.pairs())
        if (pair.key == key) return lurvin_core::text::to_utf8(pair.text);
    return "(none)";
}

constexpr std::string_view HEADER = "# Gõ tắt Lurvin: mỗi dòng \"viết tắt: cụm từ\"\n";

}  // namespace

TEST(ExchangeText, OneLinePerEntryAfterTheComment) {
    EXPECT_EQ(to_list(Macros()), HEADER);
    const Macros table = table_of({{U"vn", U"Việt Nam"}, {U"hn", U"Hà Nội: thủ đô"}});
    EXPECT_EQ(to_list(table), std::string(HEADER) + "hn: Hà Nội: thủ đô\nvn: Việt Nam\n");
}

TEST(ExchangeText, ReaderAcceptsEverySeparatorAndSkipsComments) {
    const auto read = sc::read_list(
        "\xEF\xBB\xBF\xEF\xBB\xBF# a comment\r\n"
        "VN=Việt Nam\n"
        "   \n"
        "\n"
        "vn: Việt Nam\r\n"
        "vn\tViệt Nam\n"
        "hn: Hà Nội: thủ đô\n"
        "vn\n"
        "vn1: x\n"
        "a b: x\n"
        "vn:   \n"
        "  đc =  được  ");  // the last line has no line end
    ASSERT_EQ(read.pairs.size(), 5u);
    EXPECT_EQ(read.pairs[0], std::make_pair(std::u32string(U"VN"), std::u32string(U"Việt Nam")));
    EXPECT_EQ(read.pairs[1].first, U"vn");
    EXPECT_EQ(read.pairs[2].first, U"vn");
    EXPECT_EQ(read.pairs[2].second, U"Việt Nam");
    EXPECT_EQ(read.pairs[3].second, U"Hà Nội: thủ đô") << "split at the first separator only";
    EXPECT_EQ(read.pairs[4], std::make_pair(std::u32string(U"đc"), std::u32string(U"được")));
    EXPECT_EQ(read.invalid, 4u) << "vn, vn1: x, a b: x and vn: with nothing after it";
}

TEST(ExchangeText, ImportReportsWhatItReadAndWhatWasNew) {
    Macros table;
    EXPECT_EQ(sc::import(table, to_list(table)),
              sc::Status(false, "Không đọc được mục nào. Mỗi dòng: viết tắt: cụm từ."));
    EXPECT_EQ(sc::import(table, "vn\nbad line\n"),
              sc::Status(false, "Không đọc được mục nào. Mỗi dòng: viết tắt: cụm từ."));
    EXPECT_TRUE(table.empty());

    EXPECT_EQ(sc::import(table, "VN: Việt Nam\nvn: Việt Nam mến yêu\nko: không\nx1: y\n"),
              sc::Status(true, "Đã đọc 3 mục (2 mục mới), bỏ qua 1 dòng không hợp lệ."));
    EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam mến yêu") << "the later line wins";
    EXPECT_EQ(table.size(), 2u);

    const std::string exported = to_list(table);
    EXPECT_EQ(sc::import(table, exported), sc::Status(true, "Đã đọc 2 mục (0 mục mới)."));
    EXPECT_EQ(to_list(table), exported) << "a round trip changes nothing";
}

TEST(ExchangeText, MergeBuildsANewListAndLeavesOtherCopiesAlone) {
    Macros table = table_of({{U"vn", U"Việt Nam"}});
    const Macros held_elsewhere = table;  // the engine's copy, say
    EXPECT_EQ(sc::merge(table, {{U"  HN ", U"  Hà Nội "}, {U"vn", U"VN"}, {U"a1", U"x"}, {U"ok", U" "}}), 1u);
    EXPECT_EQ(phrase_of(table, U"hn"), "Hà Nội");
    EXPECT_EQ(phrase_of(table, U"vn"), "VN");
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(phrase_of(held_elsewhere, U"vn"), "Việt Nam");
    EXPECT_EQ(held_elsewhere.size(), 1u);
}

TEST(Form, SavingChecksTheAbbreviationAndThePhrase) {
    struct Case {
        std::string key, phrase, message;
        bool ok;
    };
    const std::string key_message = "Từ viết tắt chỉ gồm chữ cái, tối đa 32 chữ (vd. vn, ko, đc).";
    const Case cases[] = {
        {"VN", "  ", "Chưa nhập cụm từ đầy đủ.", false},
        {"a1", "", key_message, false},
        {"a1", "x", key_message, false},
        {"", "x", key_message, false},
        {std::string(33, 'a'), "x", key_message, false},
        {std::string(32, 'a'), "x", "Đã thêm \"" + std::string(32, 'a') + "\".", true},
        {"  ĐC ", " được ", "Đã thêm \"đc\".", true},
    };
    for (const Case& c : cases) {
        Macros table;
        std::string key = c.key, phrase = c.phrase;
        EXPECT_EQ(sc::save_entry(table, key, phrase), sc::Status(c.ok, c.message)) << c.key;
        if (c.ok) {
            EXPECT_TRUE(key.empty() && phrase.empty()) << "a save empties the form";
            EXPECT_EQ(table.size(), 1u);
        } else {
            EXPECT_EQ(key, c.key) << "a refused save keeps the fields";
            EXPECT_EQ(phrase, c.phrase);
            EXPECT_TRUE(table.empty());
        }
    }
}

TEST(Form, SavingAnExistingAbbreviationReplacesIt) {
    Macros table = table_of({{U"vn", U"Việt Nam"}});
    std::string key = "Vn", phrase = "Việt Nam quê hương";
    EXPECT_EQ(sc::save_entry(table, key, phrase), sc::Status(true, "Đã sửa \"vn\"."));
    EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam quê hương");
    EXPECT_EQ(table.size(), 1u);
}

TEST(Table, EditFillsTheFormAndDeleteKeepsTheRest) {
    Macros table = table_of({{U"hn", U"Hà Nội"}, {U"vn", U"Việt Nam"}, {U"ko", U"không"}});
    std::string key, phrase;
    EXPECT_EQ(sc::edit_request(table.pairs()[2], key, phrase),
              sc::Status(true, "Sửa ở ô phía trên rồi bấm Lưu."));
    EXPECT_EQ(key, "vn");
    EXPECT_EQ(phrase, "Việt Nam");
    EXPECT_EQ(table.size(), 3u);

    EXPECT_EQ(sc::remove(table, U"ko"), sc::Status(true, "Đã xoá \"ko\"."));
    EXPECT_EQ(to_list(table), std::string(HEADER) + "hn: Hà Nội\nvn: Việt Nam\n");
}

TEST(Table, SearchLooksInAbbreviationsAndLowerCasedPhrases) {
    const Macros table = table_of({{U"vn", U"Việt Nam"}, {U"hn", U"Hà Nội"}});
    const auto& vn = table.pairs()[1];
    for (const char* search : {"", "  ", "nam", "việt", "VIỆT", " vn ", "v"})
        EXPECT_TRUE(sc::matches(vn, search)) << search;
    for (const char* search : {"hà", "xyz", "vnx"}) EXPECT_FALSE(sc::matches(vn, search)) << search;
}

TEST(Copy, ReportsTheNumberOfEntries) {
    EXPECT_EQ(sc::copied(Macros()), sc::Status(true, "Đã sao chép 0 mục."));
    EXPECT_EQ(sc::copied(table_of({{U"vn", U"Việt Nam"}})), sc::Status(true, "Đã sao chép 1 mục."));
}

TEST(ExchangeFile, LiesBesideTheSettingsFile) {
    EXPECT_EQ(sc::exchange_path(std::nullopt), std::nullopt);
    EXPECT_EQ(sc::exchange_path(std::filesystem::path("settings.ini")), std::nullopt);
    EXPECT_EQ(sc::exchange_path(std::filesystem::path("/h/lurvin/settings.ini")),
              std::filesystem::path("/h/lurvin/go-tat.txt"));
    EXPECT_EQ(sc::file_label(std::nullopt), "go-tat.txt");
    EXPECT_EQ(sc::file_label(std::filesystem::path("/h/go-tat.txt")), "/h/go-tat.txt");
    EXPECT_EQ(sc::file_label(std::filesystem::path("/h\xFF/go-tat.txt")), "/h\uFFFD/go-tat.txt");
}

namespace {

struct ExchangeFileIo : ::testing::Test {
    // ctest runs the cases side by side, so each has a folder of its own.
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("lurvin-go-tat-" + std::to_string(::getpid()));
    std::filesystem::path file = dir / "go-tat.txt";
    std::vector<std::filesystem::path> shown;

    ExchangeFileIo() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ExchangeFileIo() override { std::filesystem::remove_all(dir); }

    void write(std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    sc::Status export_to(const Macros& table, const std::optional<std::filesystem::path>& to) {
        return sc::export_file(table, to, [&](const std::filesystem::path& f) { shown.push_back(f); });
    }
};

const std::string UNREADABLE_TAIL = "). Tệp phải lưu dạng UTF-8 (Notepad: Save As, Encoding: UTF-8).";

}  // namespace

TEST_F(ExchangeFileIo, ExportWritesTheListAndShowsTheFolder) {
    const Macros table = table_of({{U"vn", U"Việt Nam"}});
    EXPECT_EQ(export_to(table, file), sc::Status(true, "Đã lưu 1 mục vào go-tat.txt."));
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, to_list(table));
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{dir});

    Macros back;
    EXPECT_EQ(sc::import_file(back, file), sc::Status(true, "Đã đọc 1 mục (1 mục mới)."));
    EXPECT_EQ(back, table);
}

TEST_F(ExchangeFileIo, ExportFailuresOpenNothing) {
    EXPECT_EQ(export_to(Macros(), std::nullopt), sc::Status(false, "Không tìm thấy thư mục cài đặt."));
    const auto status = export_to(Macros(), dir / "not-made-yet" / "go-tat.txt");
    EXPECT_FALSE(status.first);
    EXPECT_EQ(status.second, "Không lưu được tệp: " +
                                 std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ExchangeFileIo, ImportFailuresSayWhyAndLeaveTheTable) {
    Macros table = table_of({{U"vn", U"Việt Nam"}});
    const Macros before = table;
    const sc::Status missing(false, "Chưa có tệp go-tat.txt. Đặt tệp vào thư mục cài đặt rồi bấm lại.");
    EXPECT_EQ(sc::import_file(table, std::nullopt), missing);
    EXPECT_EQ(sc::import_file(table, file), missing);

    const std::string bad_bytes =
        "Không đọc được tệp go-tat.txt (" +
        std::make_error_code(std::errc::illegal_byte_sequence).message() + UNREADABLE_TAIL;
    write("vn: Vi\xEA\xF2t Nam\n");  // Windows-1258
    EXPECT_EQ(sc::import_file(table, file), sc::Status(false, bad_bytes));
    write(std::string("\xFF\xFEv\0n\0:\0 \0x\0", 12));  // UTF-16 with its mark
    EXPECT_EQ(sc::import_file(table, file), sc::Status(false, bad_bytes));
    write(std::string("v\0n\0:\0 \0x\0", 10));  // and without it
    EXPECT_EQ(sc::import_file(table, file), sc::Status(false, bad_bytes));

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(sc::import_file(table, file),
              sc::Status(false, "Không đọc được tệp go-tat.txt (" +
                                    std::make_error_code(std::errc::is_a_directory).message() +
                                    UNREADABLE_TAIL));
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(sc::import_file(table, file).first) << "a pipe must not block the window";
    EXPECT_EQ(table, before);
}

TEST_F(ExchangeFileIo, AByteOrderMarkReadsLikeNone) {
    Macros table;
    write("\xEF\xBB\xBFvn: Việt Nam\r\nko: không");
    EXPECT_EQ(sc::import_file(table, file), sc::Status(true, "Đã đọc 2 mục (2 mục mới)."));
    EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam");
}

TEST_F(PageGui, DeleteAndAddAPastedListFromThePage) {
    body = sc::page;
    app.settings.config.macros = table_of({{U"hn", U"Hà Nội"}, {U"vn", U"Việt Nam"}});
    frame();
    const float right = 940 - 8 - 18 - 20;
    const auto remove_first = find(button_id("Xoá", 1), right, 0, 900);
    ASSERT_TRUE(remove_first) << "no Xoá on the first entry";
    click(right, *remove_first);
    EXPECT_EQ(to_list(app.settings.config.macros), std::string(HEADER) + "vn: Việt Nam\n");
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã xoá \"hn\"."}));

    app.macro_paste = "ko: không\nvn: Việt Nam\n";
    const float left = 8 + 18 + 20;
    const auto add = find(button_id("Thêm vào bảng"), left, 300, 1400);
    ASSERT_TRUE(add) << "no Thêm vào bảng";
    app.macro_paste = " \n\t\n";
    click(left, *add);
    EXPECT_FALSE(app.macro_io_status) << "the button is disabled while the box holds only blanks";
    EXPECT_EQ(app.macro_paste, " \n\t\n");

    app.macro_paste = "ko: không\nvn: Việt Nam\n";
    click(left, *add);
    EXPECT_EQ(app.macro_io_status, StatusLine({true, "Đã đọc 2 mục (1 mục mới)."}));
    EXPECT_TRUE(app.macro_paste.empty());
    EXPECT_EQ(app.settings.config.macros.size(), 2u);
}

// The page with its add/edit form found on screen.
struct FormPage : PageGui {
    static constexpr float KEY_X = 8 + 18 + 40, PHRASE_X = 8 + 18 + 150 + 60;

    FormPage() { body = sc::page; }

    // The y of the form: the first row of fields below the switch card.
    std::optional<float> form_row() {
        frame();
        for (float y = 100; y < 400; y += 3) {
            gui.pointer(KEY_X, y, false);
            frame();
            if (ImGui::GetCurrentContext()->HoveredId == 0) continue;
            gui.pointer(PHRASE_X, y, false);
            frame();
            if (ImGui::GetCurrentContext()->HoveredId != 0) return y + 6;
        }
        return std::nullopt;
    }
};

TEST_F(FormPage, EnterInThePhraseFieldSavesAndInTheAbbreviationFieldDoesNot) {
    const auto row = form_row();
    ASSERT_TRUE(row) << "no form found";
    click(KEY_X, *row);
    type("VN");
    press(ImGuiKey_Enter);
    EXPECT_EQ(app.macro_key, "VN");
    EXPECT_FALSE(app.macro_status) << "Enter in the abbreviation field submits nothing";
    click(PHRASE_X, *row);
    type("Việt Nam");
    press(ImGuiKey_Enter);
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã thêm \"vn\"."}));
    EXPECT_TRUE(app.macro_key.empty() && app.macro_phrase.empty());
    EXPECT_EQ(app.settings.config.macros.size(), 1u);
}

// ImGui holds 16-bit characters only: without the placeholders an edited field gives back
// U+FFFD for every emoji in it.
TEST_F(FormPage, EditingAPhraseKeepsCharactersBeyondTheBasicPlane) {
    app.settings.config.macros = table_of({{U"vui", U"Tiệc 🎉 vui"}});
    const auto row = form_row();
    ASSERT_TRUE(row) << "no form found";
    const float right = 940 - 8 - 18 - 20;
    const auto edit = find(button_id("Sửa", 1), right - 60, *row, 900);
    ASSERT_TRUE(edit) << "no Sửa on the entry";
    click(right - 60, *edit);
    EXPECT_EQ(app.macro_phrase, "Tiệc 🎉 vui");

    click(PHRASE_X, *row);
    press(ImGuiKey_End);
    type("!");
    press(ImGuiKey_Enter);
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã sửa \"vui\"."}));
    EXPECT_EQ(phrase_of(app.settings.config.macros, U"vui"), "Tiệc 🎉 vui!");

    // The clipboard of a field: a pasted emoji stays one, a copy hands it back as it was.
    ImGui::SetClipboardText("😀");
    click(PHRASE_X, *row);
    type("x");
    press(ImGuiKey_V, true);
    EXPECT_EQ(app.macro_phrase, "x😀");
    press(ImGuiKey_A, true);
    press(ImGuiKey_C, true);
    click(5, 5);  // out of the field: the clipboard is read as another program would
    EXPECT_STREQ(ImGui::GetClipboardText(), "x😀");
}

TEST_F(PageGui, ASearchThatMatchesNothingCanStillBeCleared) {
    body = sc::page;
    app.settings.config.macros = table_of({{U"hn", U"Hà Nội"}, {U"vn", U"Việt Nam"}});
    ImGuiID field = 0;
    gui.frame([&] { field = ImGui::GetID("##macro-search"); });
    frame();
    EXPECT_FALSE(find(field, 300, 0, 900)) << "two entries show no search field";
    app.macro_search = "xyz";
    frame();
    EXPECT_TRUE(find(field, 300, 0, 900)) << "a filter that is set keeps its field";
}

// A long table costs only the rows in sight, and its end can still be scrolled to.
TEST_F(PageGui, ALongTableDrawsOnlyTheRowsInSight) {
    auto vertices_with = [&](std::size_t entries) {
        Macros table;
        for (std::size_t i = 0; i < entries; ++i)
            table.insert({static_cast<char32_t>(U'a' + i / 676), static_cast<char32_t>(U'a' + i / 26 % 26),
                          static_cast<char32_t>(U'a' + i % 26)},
                         U"cụm từ");
        app.settings.config.macros = table;
        frame();
        frame();
        return ImGui::GetDrawData()->TotalVtxCount;
    };
    body = sc::page;
    const int few = vertices_with(1000);
    EXPECT_EQ(vertices_with(3000), few) << "rows out of sight were drawn";

    body = [](SettingsApp& app) {
        ImGui::SetScrollY(ImGui::GetScrollMaxY());
        sc::page(app);
    };
    frame();
    frame();
    const float right = 940 - 8 - 18 - 20;
    EXPECT_TRUE(find(button_id("Xoá", 3000), right, 0, 2000)) << "the last entry cannot be reached";
}

// The rows a search shows follow both the search text and the table, also a new table of the
// same size in which another entry matches.
TEST_F(PageGui, ASearchShowsTheMatchesOfTheTableAsItIsNow) {
    body = sc::page;
    const float right = 940 - 8 - 18 - 20;
    auto shown = [&](int index) { return find(button_id("Xoá", index), right, 0, 900).has_value(); };
    auto rows = [&] { return std::vector<bool>{shown(1), shown(2), shown(3)}; };

    app.settings.config.macros = table_of({{U"hn", U"Hà Nội"}, {U"sg", U"Sài Gòn"}, {U"vn", U"Việt Nam"}});
    app.macro_search = "NAM";
    EXPECT_EQ(rows(), std::vector<bool>({false, false, true}));
    app.settings.config.macros = table_of({{U"hn", U"Hà Nam"}, {U"sg", U"Sài Gòn"}, {U"vn", U"Việt"}});
    EXPECT_EQ(rows(), std::vector<bool>({true, false, false})) << "the rows of the old table";
    app.macro_search = "g";
    EXPECT_EQ(rows(), std::vector<bool>({false, true, false})) << "the rows of the old search";
    app.macro_search.clear();
    EXPECT_EQ(rows(), std::vector<bool>({true, true, true}));
}

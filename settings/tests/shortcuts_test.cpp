// The text-expansion page: the exchange text and its reader, merging, the form, the table's
// search and deletion, and the file go-tat.txt.
#include "lurvin_settings/shortcuts.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_prefs/macros.hpp"
#include "lurvin_prefs/settings.hpp"
#include "page_gui.hpp"

using namespace lurvin_settings;
namespace sc = lurvin_settings::shortcuts;
using lurvin_core::macros::Macros;
using lurvin_prefs::macros::to_list;

namespace {

// Entries go in one at a time through Macros::insert, so callers may list them in any order and
// still find them sorted by key in pairs().
Macros table_of(std::initializer_list<std::pair<std::u32string, std::u32string>> pairs) {
    Macros table;
    for (const auto& [key, text] : pairs) table.insert(key, text);
    return table;
}

// The key is compared exactly as stored, so callers pass it trimmed and in lower case. An absent
// key gives "(none)" instead of an empty string, so a failed comparison shows that the entry is
// missing.
std::string phrase_of(const Macros& table, std::u32string_view key) {
    for (const auto& pair : table.pairs())
        if (pair.key == key) return lurvin_core::text::to_utf8(pair.text);
    return "(none)";
}

// Spelled out here so that a changed header fails the tests. It starts with '#', which the reader
// skips, so importing an exported list counts no invalid line for it.
constexpr std::string_view HEADER = "# Gõ tắt Lurvin: mỗi dòng \"viết tắt: cụm từ\"\n";

}  // namespace

TEST(ExchangeText, OneLinePerEntryAfterTheComment) {
    EXPECT_EQ(to_list(Macros()), HEADER);
    // vn is given first but hn is written first: the export follows key order. The colon inside
    // the phrase is written without any escape.
    const Macros table = table_of({{U"vn", U"Việt Nam"}, {U"hn", U"Hà Nội: thủ đô"}});
    EXPECT_EQ(to_list(table), std::string(HEADER) + "hn: Hà Nội: thủ đô\nvn: Việt Nam\n");
}

TEST(ExchangeText, ReaderAcceptsEverySeparatorAndSkipsComments) {
    // Both byte order marks must go: if one stayed, the first line would no longer start with '#'
    // and would count as a fifth invalid line. Blank lines count neither as entries nor as
    // invalid.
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
    // An assertion that stops the test, because the lines below index up to pairs[4].
    ASSERT_EQ(read.pairs.size(), 5u);
    // The reader keeps the case of the key and all repeats, so VN and two vn lines come back as
    // three pairs. Folding them into one entry is left to the merge.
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
    // The export of an empty table is only the comment line. That gives no entry, which is
    // reported as a failure even though no line was wrong.
    EXPECT_EQ(sc::import(table, to_list(table)),
              sc::Status(false, "Không đọc được mục nào. Mỗi dòng: viết tắt: cụm từ."));
    EXPECT_EQ(sc::import(table, "vn\nbad line\n"),
              sc::Status(false, "Không đọc được mục nào. Mỗi dòng: viết tắt: cụm từ."));
    EXPECT_TRUE(table.empty());

    // VN, vn and ko are three entries read, but VN and vn fold to one key, so only two are new.
    // The digit in x1 makes the last line the one invalid line.
    EXPECT_EQ(sc::import(table, "VN: Việt Nam\nvn: Việt Nam mến yêu\nko: không\nx1: y\n"),
              sc::Status(true, "Đã đọc 3 mục (2 mục mới), bỏ qua 1 dòng không hợp lệ."));
    EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam mến yêu") << "the later line wins";
    EXPECT_EQ(table.size(), 2u);

    const std::string exported = to_list(table);
    // Entries that were already there count as read but not as new, and the part about skipped
    // lines is absent when there are none.
    EXPECT_EQ(sc::import(table, exported), sc::Status(true, "Đã đọc 2 mục (0 mục mới)."));
    EXPECT_EQ(to_list(table), exported) << "a round trip changes nothing";
}

TEST(ExchangeText, ControlCharactersAreReadAsTheyWouldBeWritten) {
    // The table never holds a control character: the engine would type it into the document,
    // and the settings file could not give it back.
    const struct {
        // Control characters inside a phrase each become one space, and those at its ends are
        // trimmed with the blanks: a, 01, 02, b, 7f gives "a  b" with two spaces. A phrase of
        // nothing else is empty, so its line is refused. The bytes c2 9f are U+009F, a control
        // character outside ASCII. The literal is split before "b" because b would otherwise be
        // read as another hex digit of \x02.
        std::u32string key;
        std::string line, phrase;  // no phrase: the line is not an entry
    } cases[] = {
        {U"ko", "ko: không\x07", "không"},
        {U"xx", "xx: \x1b\x1b", ""},
        {U"ab", "ab: a\x01\x02" "b\x7f", "a  b"},
        {U"nl", "nl=x\xc2\x9f" "y", "x y"},
    };
    for (const auto& c : cases) {
        Macros table;
        const sc::Status status = sc::import(table, c.line + "\n");
        EXPECT_EQ(status.first, !c.phrase.empty()) << c.line << ": " << status.second;
        EXPECT_EQ(phrase_of(table, c.key), c.phrase.empty() ? "(none)" : c.phrase) << c.line;

        // For the refused line the table is empty here, and both round trips must keep it empty
        // too.
        lurvin_prefs::settings::Settings settings;
        settings.config.macros = table;
        EXPECT_EQ(lurvin_prefs::settings::Settings::from_text(settings.to_text())->config.macros, table)
            << "the settings file changed the table read from " << c.line;
        Macros again;
        // The status is ignored on purpose: for an empty table the import reports a failure, and
        // only the equality of the tables matters.
        sc::import(again, to_list(table));
        EXPECT_EQ(again, table) << "the exchange text changed the table read from " << c.line;
    }
}

TEST(ExchangeText, MergeBuildsANewListAndLeavesOtherCopiesAlone) {
    Macros table = table_of({{U"vn", U"Việt Nam"}});
    // Copied before the merge, so if the merge wrote into storage shared between copies, the
    // change would show up here.
    const Macros held_elsewhere = table;  // the engine's copy, say
    // The result counts new keys only. HN is trimmed and lower-cased to hn and is new; vn is
    // replaced and not counted; a1 has a digit and ok has a blank phrase, so both are dropped.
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
    // The abbreviation is checked before the phrase: a1 with an empty phrase gets the message
    // about the key. The limit includes 32 letters and refuses 33. The last case shows that both
    // fields are trimmed and that lower-casing covers Đ as well as ASCII.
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
        // Copies, because save_entry takes the form's own strings and clears them when it
        // succeeds.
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
    // Vn folds to the stored vn, so the entry is replaced, the size stays 1 and the message says
    // "sửa" instead of "thêm".
    std::string key = "Vn", phrase = "Việt Nam quê hương";
    EXPECT_EQ(sc::save_entry(table, key, phrase), sc::Status(true, "Đã sửa \"vn\"."));
    EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam quê hương");
    EXPECT_EQ(table.size(), 1u);
}

TEST(Table, EditFillsTheFormAndDeleteKeepsTheRest) {
    Macros table = table_of({{U"hn", U"Hà Nội"}, {U"vn", U"Việt Nam"}, {U"ko", U"không"}});
    std::string key, phrase;
    // Index 2 is vn because pairs() is sorted by key: hn, ko, vn.
    EXPECT_EQ(sc::edit_request(table.pairs()[2], key, phrase),
              sc::Status(true, "Sửa ở ô phía trên rồi bấm Lưu."));
    EXPECT_EQ(key, "vn");
    EXPECT_EQ(phrase, "Việt Nam");
    // Asking to edit only copies the entry into the form; it stays in the table, so giving up the
    // edit loses nothing.
    EXPECT_EQ(table.size(), 3u);

    EXPECT_EQ(sc::remove(table, U"ko"), sc::Status(true, "Đã xoá \"ko\"."));
    EXPECT_EQ(to_list(table), std::string(HEADER) + "hn: Hà Nội\nvn: Việt Nam\n");
}

TEST(Table, SearchLooksInAbbreviationsAndLowerCasedPhrases) {
    const Macros table = table_of({{U"vn", U"Việt Nam"}, {U"hn", U"Hà Nội"}});
    // Sorted by key, hn comes first and vn is at index 1.
    const auto& vn = table.pairs()[1];
    // The search text is trimmed and lower-cased before it is compared, and one that is blank
    // matches everything. A part of the key or of the phrase is enough, as "v" and "nam" show.
    for (const char* search : {"", "  ", "nam", "việt", "VIỆT", " vn ", "v"})
        EXPECT_TRUE(sc::matches(vn, search)) << search;
    // The entry has to contain the search text and not the other way round: "vnx" contains the key
    // vn but does not match.
    for (const char* search : {"hà", "xyz", "vnx"}) EXPECT_FALSE(sc::matches(vn, search)) << search;
}

TEST(Copy, ReportsTheNumberOfEntries) {
    EXPECT_EQ(sc::copied(Macros()), sc::Status(true, "Đã sao chép 0 mục."));
    EXPECT_EQ(sc::copied(table_of({{U"vn", U"Việt Nam"}})), sc::Status(true, "Đã sao chép 1 mục."));
}

TEST(ExchangeFile, LiesBesideTheSettingsFile) {
    EXPECT_EQ(sc::exchange_path(std::nullopt), std::nullopt);
    // A bare file name has no folder part, so there is no folder to place the exchange file in,
    // and no path is given.
    EXPECT_EQ(sc::exchange_path(std::filesystem::path("settings.ini")), std::nullopt);
    EXPECT_EQ(sc::exchange_path(std::filesystem::path("/h/lurvin/settings.ini")),
              std::filesystem::path("/h/lurvin/go-tat.txt"));
    EXPECT_EQ(sc::file_label(std::nullopt), "go-tat.txt");
    EXPECT_EQ(sc::file_label(std::filesystem::path("/h/go-tat.txt")), "/h/go-tat.txt");
    // A path on Linux may hold bytes that are not UTF-8; the label replaces the stray byte with
    // U+FFFD so that it can be shown as text.
    EXPECT_EQ(sc::file_label(std::filesystem::path("/h\xFF/go-tat.txt")), "/h\uFFFD/go-tat.txt");
}

namespace {

struct ExchangeFileIo : ::testing::Test {
    // ctest runs the cases side by side, so each has a folder of its own.
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("lurvin-go-tat-" + std::to_string(::getpid()));
    // Must stay declared after dir: members are initialised in declaration order, and this one is
    // built from dir.
    std::filesystem::path file = dir / "go-tat.txt";
    // Every folder that export_to was asked to show, in order; it stays empty as long as the
    // callback has not run.
    std::vector<std::filesystem::path> shown;

    ExchangeFileIo() {
        // Process ids are reused, so a folder left by an earlier run that was cut short may carry
        // the same name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ExchangeFileIo() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next call reads it.
    void write(std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    // Read in binary mode so that line ends compare byte for byte. A file that cannot be opened
    // reads as an empty string.
    std::string read_back() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Stands in for opening a file manager: the callback only records the path, so tests can tell
    // whether it was called and with what.
    sc::Status export_to(const Macros& table, const std::optional<std::filesystem::path>& to) {
        return sc::export_file(table, to, [&](const std::filesystem::path& f) { shown.push_back(f); });
    }
};

// The end of the message when the content cannot be read as text. It follows the system's own
// error text, and a file refused for its size does not get it.
const std::string UNREADABLE_TAIL = "). Tệp phải lưu dạng UTF-8 (Notepad: Save As, Encoding: UTF-8).";

}  // namespace

TEST_F(ExchangeFileIo, ExportWritesTheListAndShowsTheFolder) {
    const Macros table = table_of({{U"vn", U"Việt Nam"}});
    EXPECT_EQ(export_to(table, file), sc::Status(true, "Đã lưu 1 mục vào go-tat.txt."));
    EXPECT_EQ(read_back(), to_list(table));
    // The callback receives the folder, not the file, and exactly once.
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{dir});

    Macros back;
    EXPECT_EQ(sc::import_file(back, file), sc::Status(true, "Đã đọc 1 mục (1 mục mới)."));
    EXPECT_EQ(back, table);
}

TEST_F(ExchangeFileIo, ExportFailuresOpenNothing) {
    EXPECT_EQ(export_to(Macros(), std::nullopt), sc::Status(false, "Không tìm thấy thư mục cài đặt."));
    // The export does not create a missing folder; the system's error reaches the status line
    // instead.
    const auto status = export_to(Macros(), dir / "not-made-yet" / "go-tat.txt");
    EXPECT_FALSE(status.first);
    EXPECT_EQ(status.second, "Không lưu được tệp: " +
                                 std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ExchangeFileIo, ImportFailuresSayWhyAndLeaveTheTable) {
    Macros table = table_of({{U"vn", U"Việt Nam"}});
    const Macros before = table;
    // No settings folder and no file in it give the same message, since the user sees the same
    // thing in both cases.
    const sc::Status missing(false, "Chưa có tệp go-tat.txt. Đặt tệp vào thư mục cài đặt rồi bấm lại.");
    EXPECT_EQ(sc::import_file(table, std::nullopt), missing);
    EXPECT_EQ(sc::import_file(table, file), missing);

    // Built from the error code and not written out, because the wording of the system's messages
    // differs between C libraries.
    const std::string bad_bytes =
        "Không đọc được tệp go-tat.txt (" +
        std::make_error_code(std::errc::illegal_byte_sequence).message() + UNREADABLE_TAIL;
    // EA opens a three-byte UTF-8 sequence, but F2 cannot continue one, so the text is refused.
    write("vn: Vi\xEA\xF2t Nam\n");  // Windows-1258
    EXPECT_EQ(sc::import_file(table, file), sc::Status(false, bad_bytes));
    // The length is passed explicitly because the text holds NUL bytes, at which a plain C string
    // would end.
    write(std::string("\xFF\xFEv\0n\0:\0 \0x\0", 12));  // UTF-16 with its mark
    EXPECT_EQ(sc::import_file(table, file), sc::Status(false, bad_bytes));
    // Without the mark each byte is plain ASCII or NUL and so valid UTF-8. The NUL bytes are the
    // only sign that this is not a UTF-8 list.
    write(std::string("v\0n\0:\0 \0x\0", 10));  // and without it
    EXPECT_EQ(sc::import_file(table, file), sc::Status(false, bad_bytes));

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(sc::import_file(table, file),
              sc::Status(false, "Không đọc được tệp go-tat.txt (" +
                                    std::make_error_code(std::errc::is_a_directory).message() +
                                    UNREADABLE_TAIL));
    std::filesystem::remove(file);
    // Nobody has the pipe open for writing, so an ordinary blocking open for reading would wait
    // forever and this test would hang.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(sc::import_file(table, file).first) << "a pipe must not block the window";
    // One check for all the failures above: none of them may have touched the table.
    EXPECT_EQ(table, before);
}

TEST_F(ExchangeFileIo, EveryLineEndImports) {
    // In the CR case a reader that knew only LF would take the whole file for one comment line and
    // find no entry. In the mixed case the two CRs enclose an empty line, which is skipped without
    // being counted as invalid.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"LF", "# Gõ tắt\nvn: Việt Nam\nko: không\n"},
        {"CRLF", "# Gõ tắt\r\nvn: Việt Nam\r\nko: không\r\n"},
        {"CR", "# Gõ tắt\rvn: Việt Nam\rko: không\r"},
        {"mixed, the last line without one", "vn: Việt Nam\r\rko: không"},
    };
    for (const auto& c : cases) {
        write(c.text);
        Macros table;
        EXPECT_EQ(sc::import_file(table, file), sc::Status(true, "Đã đọc 2 mục (2 mục mới).")) << c.what;
        EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam") << c.what;
        EXPECT_EQ(phrase_of(table, U"ko"), "không") << c.what;
    }
}

TEST_F(ExchangeFileIo, AnOversizedFileIsRefusedForItsSizeAndAnExportReplacesIt) {
    // Creates the file, since resize_file can only change the size of one that exists.
    write("");
    // One byte over the limit, filled with NUL bytes. Those would be refused as bad text too, so
    // the message about the size shows that the size is checked before the content.
    std::filesystem::resize_file(file, lurvin_prefs::fileio::MAX_FILE_SIZE + 1);
    Macros table = table_of({{U"vn", U"Việt Nam"}});
    EXPECT_EQ(sc::import_file(table, file),
              sc::Status(false, "Không đọc được tệp go-tat.txt (" +
                                    std::make_error_code(std::errc::file_too_large).message() + ")."));
    EXPECT_EQ(export_to(table, file), sc::Status(true, "Đã lưu 1 mục vào go-tat.txt."));
    EXPECT_EQ(read_back(), to_list(table));
}

TEST_F(ExchangeFileIo, AnExportKilledAtAnyMomentLeavesAWholeList) {
    // Lists of a few hundred kilobytes, so that a kill often lands inside a write.
    lurvin_prefs::macros::Pairs pairs;
    for (std::size_t i = 0; i < 5000; ++i) {
        std::u32string key;
        // The index in base 26, lowest digit first, padded with 'a' to four letters: 27 gives
        // "bbaa". Four letters allow 456976 keys, so the 5000 keys all differ and none is lost as
        // a repeat.
        for (std::size_t n = i; key.size() < 4 || n > 0; n /= 26) key += static_cast<char32_t>(U'a' + n % 26);
        pairs.emplace_back(key, U"cụm từ đầy đủ số " + lurvin_core::text::from_utf8(std::to_string(i)));
    }
    const Macros first = lurvin_prefs::macros::table_of(pairs);
    // The second list is half as long, so a file that was cut off or holds parts of both equals
    // neither.
    pairs.resize(pairs.size() / 2);
    const Macros second = lurvin_prefs::macros::table_of(pairs);
    const std::string lists[] = {to_list(first), to_list(second)};
    // The kills spread over the first few exports of each child, however long one takes here.
    const auto started = std::chrono::steady_clock::now();
    // Times one export and also puts a whole list in place, so a child killed before it has
    // written anything still leaves a valid file.
    ASSERT_TRUE(export_to(first, file).first);
    // About three exports in microseconds. The added 1 keeps the divisor of the modulo below from
    // being zero.
    const auto span = 3 * std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started).count() + 1;

    // A fixed seed, so the sequence of random numbers is the same in every run; the delays still
    // scale with span.
    std::mt19937 random(25);
    // An export in place left a cut file after about one kill in six here.
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop starts with the second list and alternates, so each export changes the
            // file. It never returns, so the child cannot reach the fixture's destructor and
            // delete the folder that the parent still uses.
            for (std::size_t i = 0;; ++i) sc::export_file(i % 2 ? first : second, file, [](const auto&) {});
        }
        ::usleep(static_cast<useconds_t>(random() % span));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for, so nothing writes to the file any more while it is read.
        const std::string now = read_back();
        EXPECT_TRUE(now == lists[0] || now == lists[1]) << "round " << round << " left " << now.size() << " bytes";
    }
    // The kills may leave temporary files behind. One export that runs to its end must clear them,
    // so that only go-tat.txt remains.
    ASSERT_TRUE(export_to(first, file).first);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
        << "the killed exports' temporary files were left behind";
}

TEST_F(ExchangeFileIo, AByteOrderMarkReadsLikeNone) {
    Macros table;
    // If the mark stayed, it would become part of the first key, and the lookup of vn below would
    // find nothing.
    write("\xEF\xBB\xBFvn: Việt Nam\r\nko: không");
    EXPECT_EQ(sc::import_file(table, file), sc::Status(true, "Đã đọc 2 mục (2 mục mới)."));
    EXPECT_EQ(phrase_of(table, U"vn"), "Việt Nam");
}

namespace {

// Works out at 894. Tests further down repeat the same sum as "right".
constexpr float REMOVE_X = 940 - 8 - 18 - 20;  // on the entries' "Xoá"

// The page showing this table; where the first entry's "Xoá" is.
std::optional<float> first_remove(PageGui& page, Macros table) {
    page.body = sc::page;
    page.app.settings.config.macros = std::move(table);
    page.frame();
    // Entries are numbered from 1 in the button ids, so 1 is the first one in key order.
    return page.find(page.button_id("Xoá", 1), REMOVE_X, 0, 900);
}

}  // namespace

TEST_F(PageGui, DeleteAndAddAPastedListFromThePage) {
    const auto remove_first = first_remove(*this, table_of({{U"hn", U"Hà Nội"}, {U"vn", U"Việt Nam"}}));
    ASSERT_TRUE(remove_first) << "no Xoá on the first entry";
    click(REMOVE_X, *remove_first);
    EXPECT_EQ(to_list(app.settings.config.macros), std::string(HEADER) + "vn: Việt Nam\n");
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã xoá \"hn\"."}));

    app.macro_paste = "ko: không\nvn: Việt Nam\n";
    const float left = 8 + 18 + 20;
    // The button is looked up while the box holds text, before the blanks go in. The blank text
    // has as many line ends as the list, so the box holds the same number of lines for both.
    const auto add = find(button_id("Thêm vào bảng"), left, 300, 1400);
    ASSERT_TRUE(add) << "no Thêm vào bảng";
    app.macro_paste = " \n\t\n";
    click(left, *add);
    EXPECT_FALSE(app.macro_io_status) << "the button is disabled while the box holds only blanks";
    EXPECT_EQ(app.macro_paste, " \n\t\n");

    app.macro_paste = "ko: không\nvn: Việt Nam\n";
    click(left, *add);
    // Two entries are read but only ko is new, as vn was still in the table. The result goes to
    // macro_io_status, apart from the macro_status that the deletion set.
    EXPECT_EQ(app.macro_io_status, StatusLine({true, "Đã đọc 2 mục (1 mục mới)."}));
    EXPECT_TRUE(app.macro_paste.empty());
    EXPECT_EQ(app.settings.config.macros.size(), 2u);
}

// The first click takes its entry out; the second of a double click falls on the entry that slid
// up into its place and must not take that one too. The status line that the first click
// brings does not push the table down either.
TEST_F(PageGui, ADoubleClickOnRemoveTakesOneEntry) {
    const auto first =
        first_remove(*this, table_of({{U"hn", U"Hà Nội"}, {U"sg", U"Sài Gòn"}, {U"vn", U"Việt Nam"}}));
    ASSERT_TRUE(first) << "no Xoá on the first entry";
    double_click(REMOVE_X, *first);
    EXPECT_EQ(to_list(app.settings.config.macros), std::string(HEADER) + "sg: Sài Gòn\nvn: Việt Nam\n");
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã xoá \"hn\"."}));
    // 20 frames are about 0.33 s, just over ImGui's default double-click time of 0.30 s; without
    // them the next click could count as part of the earlier ones.
    for (int i = 0; i < 20; ++i) frame();  // past the double-click interval, at 1/60 s a frame
    click(REMOVE_X, *first);
    EXPECT_EQ(to_list(app.settings.config.macros), std::string(HEADER) + "vn: Việt Nam\n")
        << "the next entry is not where the first was";
}

// The page with its add/edit form found on screen.
struct FormPage : PageGui {
    // Work out at 66 and 236: one point in the abbreviation field and one in the phrase field.
    static constexpr float KEY_X = 8 + 18 + 40, PHRASE_X = 8 + 18 + 150 + 60;

    FormPage() { body = sc::page; }

    // The y of the form: the first row of fields below the switch card.
    std::optional<float> form_row() {
        frame();
        // A height counts as the form's row only when both x positions hover a widget there, which
        // passes over rows with something on one side only. The steps are 3 pixels, so the first
        // hit lies close to the upper edge, and the added 6 moves the click well into the field.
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
    // The field keeps the capitals as typed; lower-casing happens only on saving, as the status
    // with "vn" shows.
    EXPECT_EQ(app.macro_key, "VN");
    EXPECT_FALSE(app.macro_status) << "Enter in the abbreviation field submits nothing";
    click(PHRASE_X, *row);
    type("Việt Nam");
    press(ImGuiKey_Enter);
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã thêm \"vn\"."}));
    EXPECT_TRUE(app.macro_key.empty() && app.macro_phrase.empty());
    EXPECT_EQ(app.settings.config.macros.size(), 1u);
}

// ImGui drops Private Use characters that come from the keyboard, which is how the placeholder
// of a typed emoji (or one chosen from the character palette) would arrive.
TEST_F(FormPage, TypingKeepsCharactersBeyondTheBasicPlaneAndPrivateUse) {
    const auto row = form_row();
    ASSERT_TRUE(row) << "no form found";
    click(KEY_X, *row);
    type("vui");
    click(PHRASE_X, *row);
    // The phrase mixes emoji, a CJK character beyond the basic plane and U+F8FF, a genuine Private
    // Use character. The last must survive as itself and not be taken for a placeholder.
    type("được 😀 \uF8FF 𠀀😀");
    EXPECT_EQ(app.macro_phrase, "được 😀 \uF8FF 𠀀😀");
    // The same emoji stands twice in the phrase, so this also shows that Backspace removes only
    // the last one, and the whole of it.
    press(ImGuiKey_Backspace);
    type("🎉");
    press(ImGuiKey_Enter);
    EXPECT_EQ(phrase_of(app.settings.config.macros, U"vui"), "được 😀 \uF8FF 𠀀🎉")
        << "a typed character is one character to the field";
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
    // The application's string holds the real emoji; placeholders must not leak out of the input
    // field.
    EXPECT_EQ(app.macro_phrase, "Tiệc 🎉 vui");

    click(PHRASE_X, *row);
    // Puts the cursor at the end, so that the "!" is appended wherever the click placed it.
    press(ImGuiKey_End);
    type("!");
    press(ImGuiKey_Enter);
    EXPECT_EQ(app.macro_status, StatusLine({true, "Đã sửa \"vui\"."}));
    EXPECT_EQ(phrase_of(app.settings.config.macros, U"vui"), "Tiệc 🎉 vui!");

    // The clipboard of a field: a pasted emoji stays one, a copy hands it back as it was.
    ImGui::SetClipboardText("😀");
    click(PHRASE_X, *row);
    // The save above emptied the form, so the field holds only this x before the paste.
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
    // ImGui derives an id from the label and the window's current id stack, so it has to be asked
    // for inside a frame. The frame after it draws the page again.
    gui.frame([&] { field = ImGui::GetID("##macro-search"); });
    frame();
    EXPECT_FALSE(find(field, 300, 0, 900)) << "two entries show no search field";
    // The text matches no entry. If the field were hidden for a short table even now, the user
    // would see an empty list with no way to clear the filter.
    app.macro_search = "xyz";
    frame();
    EXPECT_TRUE(find(field, 300, 0, 900)) << "a filter that is set keeps its field";
}

// A long table costs only the rows in sight, and its end can still be scrolled to.
TEST_F(PageGui, ALongTableDrawsOnlyTheRowsInSight) {
    auto vertices_with = [&](std::size_t entries) {
        Macros table;
        // Three-letter keys counted in base 26, highest digit first: 700 gives "bay". Key order is
        // therefore the order of i, and the rows at the top are the same for 1000 and 3000
        // entries.
        for (std::size_t i = 0; i < entries; ++i)
            table.insert({static_cast<char32_t>(U'a' + i / 676), static_cast<char32_t>(U'a' + i / 26 % 26),
                          static_cast<char32_t>(U'a' + i % 26)},
                         U"cụm từ");
        app.settings.config.macros = table;
        // ImGui lays out a frame partly from sizes measured in the one before, so only the second
        // frame after a change is measured.
        frame();
        frame();
        return ImGui::GetDrawData()->TotalVtxCount;
    };
    body = sc::page;
    const int few = vertices_with(1000);
    EXPECT_EQ(vertices_with(3000), few) << "rows out of sight were drawn";

    // The greatest scroll position comes from the content size of the previous frame, which is why
    // two frames are drawn before the search for the last row.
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
    // The index is the entry's place in the whole table, not among the rows shown: with "NAM" only
    // vn matches, and its button is still number 3.
    auto shown = [&](int index) { return find(button_id("Xoá", index), right, 0, 900).has_value(); };
    auto rows = [&] { return std::vector<bool>{shown(1), shown(2), shown(3)}; };

    app.settings.config.macros = table_of({{U"hn", U"Hà Nội"}, {U"sg", U"Sài Gòn"}, {U"vn", U"Việt Nam"}});
    app.macro_search = "NAM";
    EXPECT_EQ(rows(), std::vector<bool>({false, false, true}));
    // Still three entries, so a list of matches that is renewed only when the size changes would
    // go on showing row 3.
    app.settings.config.macros = table_of({{U"hn", U"Hà Nam"}, {U"sg", U"Sài Gòn"}, {U"vn", U"Việt"}});
    EXPECT_EQ(rows(), std::vector<bool>({true, false, false})) << "the rows of the old table";
    // Only the search changes here. The g occurs in sg and in the lower-cased Sài Gòn, and in
    // neither of the other entries.
    app.macro_search = "g";
    EXPECT_EQ(rows(), std::vector<bool>({false, true, false})) << "the rows of the old search";
    app.macro_search.clear();
    EXPECT_EQ(rows(), std::vector<bool>({true, true, true}));
}

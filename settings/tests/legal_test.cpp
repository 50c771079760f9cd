/*
 * Checks the built-in legal documents against the files in the source tree, then the small
 * Markdown reader that shows them, then the page itself. parse turns a text into blocks, while
 * table_cells, strip_links and rich deal with what stands inside a block. The page tests move a
 * scripted pointer over a headless window, find the controls by what reports itself hovered, and
 * record the programs the page starts instead of running them.
 */
#include "lurvin_settings/legal.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <fstream>
#include <sstream>

#include "imgui_fixture.hpp"
#include "lurvin_settings/feedback.hpp"
#include "page_gui.hpp"

using namespace lurvin_settings;
using namespace lurvin_settings::legal;

// The order is part of the contract: app.doc is an index into this table, and the tests below pick
// documents by position.
TEST(LegalDocuments, SixInTheirOrderWithTheTextsOfTheirFiles) {
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"Điều khoản sử dụng", "legal/DIEU-KHOAN-SU-DUNG.md"},
        {"Chính sách quyền riêng tư", "legal/CHINH-SACH-QUYEN-RIENG-TU.md"},
        {"Bản quyền và nhãn hiệu", "legal/BAN-QUYEN.md"},
        {"Giấy phép sử dụng", "LICENSE"},
        {"Thông báo phần mềm bên thứ ba", "legal/THONG-BAO-BEN-THU-BA.md"},
        {"Toàn văn giấy phép bên thứ ba", "legal/THIRD-PARTY-LICENSES.txt"},
    };
    ASSERT_EQ(LEGAL_DOCUMENTS.size(), std::size(expected));
    for (std::size_t i = 0; i < LEGAL_DOCUMENTS.size(); ++i) {
        const LegalDocument& doc = LEGAL_DOCUMENTS[i];
        EXPECT_EQ(doc.title, expected[i].first) << i;
        EXPECT_EQ(doc.path, expected[i].second) << i;
        // LICENSE, at index 3, counts as Markdown although it has no .md ending; only the .txt at
        // index 5 does not.
        EXPECT_EQ(is_markdown(doc.path), i < 5) << doc.path;
        // Binary mode keeps line endings as they are, since the comparison is byte for byte.
        std::ifstream in(std::string(LURVIN_SOURCE_DIR) + "/" + std::string(doc.path), std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        // A file that cannot be opened also reads as empty, and would match an empty built-in text
        // without this check.
        EXPECT_FALSE(file.str().empty()) << doc.path;
        EXPECT_EQ(doc.text, file.str()) << doc.path << " is built in as it stands in the tree";
    }
}

TEST(LegalDocuments, TheLicenceListCoversWhatIsShipped) {
    // Index 4 is the short notice naming the parts, index 5 the full licence texts.
    const std::string_view notice = LEGAL_DOCUMENTS[4].text, full = LEGAL_DOCUMENTS[5].text;
    for (std::string_view part : {"Dear ImGui", "GLFW", "libcurl", "nlohmann/json", "Unicode", "Tesseract",
                                  "CLDR", "LibreOffice", "Firefox", "Thunderbird", "Chromium"})
        EXPECT_NE(notice.find(part), std::string_view::npos) << part;
    for (std::string_view licence : {"Expat", "zlib", "COPYRIGHT AND PERMISSION NOTICE",
                                     "Apache License", "Version 2.0", "Niels Lohmann",
                                     "Daniel Stenberg", "Omar Cornut", "Camilla",
                                     "Mozilla Public License Version 2.0", "The Chromium Authors"})
        EXPECT_NE(full.find(licence), std::string_view::npos) << licence;
}

TEST(LegalDocuments, ThePrivacyPolicyShowsWhatThePlatformFieldHolds) {
    const std::string_view privacy = LEGAL_DOCUMENTS[1].text;
    // The backticks belong to the search, so the policy must quote the field's exact text.
    // Changing the format of platform_text means changing the policy too.
    EXPECT_NE(privacy.find("`" + feedback::platform_text(std::string("14.5\n")) + "`"),
              std::string_view::npos)
        << "its example is what a Mac on 14.5 sends";
    EXPECT_NE(privacy.find("30 giây sau mỗi lần bộ gõ khởi động"), std::string_view::npos);
    EXPECT_NE(privacy.find("Máy chủ góp ý thấy địa chỉ IP"), std::string_view::npos);
}

TEST(LegalDocuments, DocumentNumbersAndAddresses) {
    EXPECT_EQ(shown_document(std::nullopt), std::nullopt);
    EXPECT_EQ(shown_document(0), 0u);
    EXPECT_EQ(shown_document(5), 5u);
    EXPECT_EQ(shown_document(6), std::nullopt) << "past the table shows the list";
    // The largest value must not wrap round into a valid index.
    EXPECT_EQ(shown_document(UINT64_MAX), std::nullopt);

    EXPECT_EQ(repository_url(), "https://github.com/varnek7/lurvin");
    EXPECT_EQ(document_url("LICENSE"), "https://github.com/varnek7/lurvin/blob/main/LICENSE");
    EXPECT_EQ(document_url("legal/BAN-QUYEN.md"),
              "https://github.com/varnek7/lurvin/blob/main/legal/BAN-QUYEN.md");
    EXPECT_EQ(without_scheme(repository_url()), "github.com/varnek7/lurvin");
    EXPECT_TRUE(is_markdown("a/b.md"));
    // The name LICENSE has to match whole, and .md needs its dot.
    EXPECT_FALSE(is_markdown("LICENSE.txt"));
    EXPECT_FALSE(is_markdown("md"));
}

TEST(Markdown, Lines) {
    using V = std::vector<std::string_view>;
    // A final line feed leaves an empty last line, and an empty text still gives one line.
    EXPECT_EQ(lines("a\r\nb\n"), (V{"a", "b", ""}));
    EXPECT_EQ(lines("a\rb"), (V{"a\rb"})) << "a carriage return alone stays";
    EXPECT_EQ(lines(""), (V{""}));
}

TEST(Markdown, ItemPrefixes) {
    // A marker counts only with a blank after it, and a number needs at least one digit before its
    // period. When nothing matches, the rest is the line as it was, with no indent removed.
    struct Case {
        std::string_view line;
        ItemKind kind;
        std::string_view prefix, rest;
    } cases[] = {
        {"- item", ItemKind::Bullet, "•", "item"},
        {"   - item", ItemKind::Bullet, "•", "item"},
        {"> quoted", ItemKind::Quote, "", "quoted"},
        {"12. twelfth", ItemKind::Numbered, "12.", "twelfth"},
        {"12.no", ItemKind::None, "", "12.no"},
        {"-item", ItemKind::None, "", "-item"},
        {". x", ItemKind::None, "", ". x"},
    };
    for (const auto& c : cases) {
        const ItemPrefix p = item_prefix(c.line);
        EXPECT_EQ(p.kind, c.kind) << c.line;
        EXPECT_EQ(p.prefix, c.prefix) << c.line;
        EXPECT_EQ(p.rest, c.rest) << c.line;
    }
}

namespace {
Block heading1(std::string t) { return {BlockKind::Heading1, std::move(t), "", {}}; }
Block heading2(std::string t) { return {BlockKind::Heading2, std::move(t), "", {}}; }
Block para(std::string t) { return {BlockKind::Paragraph, std::move(t), "", {}}; }
Block quote(std::string t) { return {BlockKind::Quote, std::move(t), "", {}}; }
Block bullet(std::string t) { return {BlockKind::Bullet, std::move(t), "•", {}}; }
// Takes the prefix first, while Block stores the text first.
Block numbered(std::string p, std::string t) { return {BlockKind::Numbered, std::move(t), std::move(p), {}}; }
// The rows are views, so the text they point into must live as long as the block; here these are
// string literals.
Block table_block(std::vector<std::string_view> rows) { return {BlockKind::Table, "", "", std::move(rows)}; }
}  // namespace

TEST(Markdown, BlocksOfTheDocuments) {
    // Headings need one or two # at the very start and a blank after. Paragraph lines are joined
    // with one blank, whatever their indent. A list item takes in only indented lines, so "plain"
    // after "- item" starts a paragraph. Each "> " line is its own quote, but ">>two" has no blank
    // after its first mark and, being indented, continues the quote above. "#tag" ends a paragraph
    // without becoming a heading. Table rows are kept raw, with their indent.
    struct Case {
        std::string_view text;
        std::vector<Block> blocks;
    } cases[] = {
        {"# Title", {heading1("Title")}},
        {" # Title", {para(" # Title")}},
        {"### Three", {para("### Three")}},
        {"## Sub  \n\n\n", {heading2("Sub")}},
        {"one\ntwo\n\nthree", {para("one two"), para("three")}},
        {"text\n- item\nafter", {para("text"), bullet("item"), para("after")}},
        {"text\n#tag\n## Sub", {para("text"), para("#tag"), heading2("Sub")}},
        {"text\n|a|b|\n|-|-|", {para("text"), table_block({"|a|b|", "|-|-|"})}},
        {"|a|\n  |b|\nc", {table_block({"|a|", "  |b|"}), para("c")}},
        {"1. first\n   second", {numbered("1.", "first second")}},
        {"1. first\n2. second", {numbered("1.", "first"), numbered("2.", "second")}},
        {"> one\n> two", {quote("one"), quote("two")}},
        {"> one\n  > two", {quote("one"), quote("two")}},
        {"> one\n  >>two", {quote("one two")}},
        {"- item\nplain", {bullet("item"), para("plain")}},
        {"para\n  - item", {para("para"), bullet("item")}},
        {"para\r\n  more  ", {para("para more")}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.blocks) << c.text;
}

TEST(Markdown, TableCellsAndWidths) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(table_cells("| a | b c |"), (V{"a", "b c"}));
    // Outer bars are all stripped, doubled ones too, but an empty cell between two others is kept
    // so later columns don't shift.
    EXPECT_EQ(table_cells("  ||a||b|| "), (V{"a", "", "b"}));
    EXPECT_EQ(table_cells("|"), (V{""}));
    EXPECT_TRUE(is_separator_row("|---|:-:| ---: |"));
    EXPECT_FALSE(is_separator_row("|-a-|"));
    // With three columns 32 pixels are set aside, leaving 728 to share. From a width of 200 that
    // would give 56 each, which is raised to 80.
    EXPECT_FLOAT_EQ(column_width(760, 3), (760.f - 32) / 3);
    EXPECT_FLOAT_EQ(column_width(200, 3), 80) << "never narrower than 80";
    EXPECT_FLOAT_EQ(column_width(500, 0), 500) << "at least one column";
}

TEST(Markdown, LinksShowTheirLabelOnly) {
    EXPECT_EQ(strip_links("see [the page](https://x.y/z) now"), "see the page now");
    EXPECT_EQ(strip_links("[a](b) and [c](d)"), "a and c");
    // The parenthesis must follow the bracket directly for this to be a link.
    EXPECT_EQ(strip_links("[word] (x)"), "[word] (x)");
    EXPECT_EQ(strip_links("[a](b no end"), "[a](b no end") << "an unclosed link stays as written";
    // An unclosed link later in the line does not undo the one already replaced.
    EXPECT_EQ(strip_links("x [a](b) [c](d"), "x a [c](d");
}

TEST(Markdown, EmphasisAndCode) {
    using P = std::vector<Piece>;
    // The two flags of a piece are bold and code, in that order; the marks themselves are dropped.
    EXPECT_EQ(rich("a **b** `c`"),
              (P{{"a ", false, false}, {"b", true, false}, {" ", false, false}, {"c", false, true}}));
    // Bold that is never closed runs to the end of the text.
    EXPECT_EQ(rich("x **rest of it"), (P{{"x ", false, false}, {"rest of it", true, false}}));
    // The link is reduced to its label before the stars are read, so emphasis inside a label
    // survives.
    EXPECT_EQ(rich("[**bold link**](u)"), (P{{"bold link", true, false}}));
    EXPECT_EQ(rich(""), P{});
}

namespace {

struct LegalPage : PageGui {
    std::vector<std::vector<std::string>> opened;

    LegalPage() : PageGui(world()) {
        // Taller than the fixture's usual 660, to give the list room, since the tests look for
        // controls at fixed places without scrolling.
        ImGui::GetIO().DisplaySize = ImVec2(940, 1400);
        app.page = Page::Legal;
        body = legal::page;
    }

    // The quiet world, with the programs it starts written down.
    World world() {
        World w = quiet_world();
        w.spawn = [this](const std::string& program, const std::vector<std::string>& args) {
            // Program and arguments go into one list, so a test can compare a whole call at once.
            std::vector<std::string> call{program};
            call.insert(call.end(), args.begin(), args.end());
            opened.push_back(call);
            return 0;
        };
        return w;
    }

    // The first control met walking down the line x from y0.
    std::optional<float> control_along(float x, float y0, float y1) {
        for (float y = y0; y <= y1; y += 2) {
            gui.pointer(x, y, false);
            frame();
            // The scan moves in steps of two pixels, so the first hit lies at the control's upper
            // edge; four more bring the point inside it.
            if (GImGui->HoveredId != 0) return y + 4;
        }
        return std::nullopt;
    }
};

}  // namespace

TEST_F(LegalPage, EveryDocumentDrawsAndTheListComesBack) {
    for (bool dark : {false, true}) {
        theme::use_variant(dark);
        // 0 to 5 are the documents. 6 and 7 lie past the table and draw the list, yet app.doc
        // keeps its number instead of being corrected.
        for (std::uint64_t doc = 0; doc <= 7; ++doc) {
            app.doc = doc;
            frame();
            frame();
            EXPECT_EQ(app.doc, doc) << "drawing alone keeps the document";
        }
    }
    theme::use_variant(false);

    // In the viewer the back button is the first control at the top left.
    app.doc = 3;
    const auto back = control_along(40, 0, 80);
    ASSERT_TRUE(back);
    // The GitHub link follows the button on its row, centred on it.
    const float middle = *back + 10;
    gui.pointer(40, middle, false);
    frame();
    // Remembered so the walk to the right can pass over the back button's own width and stop at
    // the next, different control.
    const ImGuiID button = GImGui->HoveredId;
    std::optional<float> github;
    for (float x = 40; x < 500 && !github; x += 2) {
        gui.pointer(x, middle, false);
        frame();
        if (GImGui->HoveredId != 0 && GImGui->HoveredId != button) github = x + 4;
    }
    ASSERT_TRUE(github);
    click(*github, middle);
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{
                          {"/usr/bin/open", "https://github.com/varnek7/lurvin/blob/main/LICENSE"}}));
    // Opening the link leaves the viewer where it is. The record is then cleared so the next check
    // sees only what the back button did.
    EXPECT_EQ(app.doc, 3u);
    opened.clear();

    click(40, *back);
    EXPECT_EQ(app.doc, std::nullopt);
    EXPECT_TRUE(opened.empty());
}

TEST_F(LegalPage, XemOpensItsRowsDocument) {
    frame();
    // The buttons stand at the right edge of the card, one per row.
    std::vector<float> buttons;
    float y = 0;
    while (auto hit = control_along(900, y, 600)) {
        buttons.push_back(*hit);
        // Jumps past the button just found, or the next search would hit it again. The loop ends
        // when no control is left above 600.
        y = *hit + 30;
    }
    ASSERT_GE(buttons.size(), 6u) << "one Xem per document";
    // The third button belongs to the third row, which is document 2 counting from zero.
    click(900, buttons[2]);
    EXPECT_EQ(app.doc, 2u);
}

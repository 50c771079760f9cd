/*
 * Lists the legal texts as rows with a button, and shows the one that app.doc points to. For
 * Markdown, parse cuts the text into blocks, markdown draws them one by one, and the two rich
 * overloads deal with the inline marks and the word wrapping. Text of another kind goes line by
 * line through plain_text. Lines and table rows are views into the source text, so that text has
 * to outlive them. A click only changes app.doc or opens a link; the next frame then draws
 * according to app.doc.
 */
#include "lurvin_settings/legal.hpp"

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "lurvin_settings/link.hpp"
#include "lurvin_settings/updater.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::legal {

namespace {
#include "legal_documents.inc"
}  // namespace

// The position in this array is the number kept in app.doc and also the index into
// EMBEDDED_DOCUMENTS, so an entry and its embedded text have to move together. The path is used
// twice: is_markdown picks the renderer from it, and document_url builds the online address from
// it.
const std::array<LegalDocument, 6> LEGAL_DOCUMENTS = {{
    {"Điều khoản sử dụng", "Quyền và trách nhiệm khi dùng Lurvin.",
     "legal/DIEU-KHOAN-SU-DUNG.md", EMBEDDED_DOCUMENTS[0]},
    {"Chính sách quyền riêng tư", "Lurvin không thu thập phím bấm hay dữ liệu cá nhân.",
     "legal/CHINH-SACH-QUYEN-RIENG-TU.md", EMBEDDED_DOCUMENTS[1]},
    {"Bản quyền và nhãn hiệu", "Bản quyền mã nguồn, tên và biểu tượng Lurvin.",
     "legal/BAN-QUYEN.md", EMBEDDED_DOCUMENTS[2]},
    {"Giấy phép sử dụng", "Được dùng và chia sẻ miễn phí những gì, không được làm gì.",
     "LICENSE", EMBEDDED_DOCUMENTS[3]},
    {"Thông báo phần mềm bên thứ ba", "Các thư viện và phông chữ mã nguồn mở Lurvin sử dụng.",
     "legal/THONG-BAO-BEN-THU-BA.md", EMBEDDED_DOCUMENTS[4]},
    {"Toàn văn giấy phép bên thứ ba", "Danh sách đầy đủ các thành phần, kèm toàn văn giấy phép.",
     "legal/THIRD-PARTY-LICENSES.txt", EMBEDDED_DOCUMENTS[5]},
}};

namespace {

namespace w = widgets;
using theme::Family;
using theme::Palette;

// Compares explicit characters because std::isspace depends on the locale and is undefined for
// negative char values, which the UTF-8 bytes of Vietnamese letters can be.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view ltrim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    return s;
}
std::string_view rtrim(std::string_view s) {
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}
std::string_view trim(std::string_view s) { return ltrim(rtrim(s)); }

// substr stops at the end of s, so a text shorter than the prefix compares unequal and nothing is
// read past its end.
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A line joined to the block before it: trimmed, and a quote's markers dropped.
std::string_view continuation(std::string_view line) {
    // Trimming comes first so that the marker of an indented quote is at the front, where the
    // loops look for it.
    line = trim(line);
    while (starts(line, "> ")) line.remove_prefix(2);
    while (starts(line, ">")) line.remove_prefix(1);
    return line;
}

BlockKind block_kind(ItemKind kind) {
    switch (kind) {
    case ItemKind::Bullet: return BlockKind::Bullet;
    case ItemKind::Quote: return BlockKind::Quote;
    case ItemKind::Numbered: return BlockKind::Numbered;
    case ItemKind::None: break;
    }
    return BlockKind::Paragraph;
}

// Draw list calls do not apply the style's Alpha themselves, so it is multiplied in here and
// hand-drawn text fades together with the ordinary widgets.
ImU32 col(theme::Rgba c) {
    return IM_COL32(c.r, c.g, c.b, static_cast<int>(c.a * ImGui::GetStyle().Alpha));
}

// Tables are told apart by their running number within the document being drawn.
int TABLE_NUMBER = 0;

}  // namespace

// --- What the page decides ----------------------------------------------------------------

bool is_markdown(std::string_view path) {
    // LICENSE has no extension and is therefore named. The size test keeps the subtraction from
    // wrapping round on a path shorter than three characters.
    return path == "LICENSE" || (path.size() >= 3 && path.substr(path.size() - 3) == ".md");
}

// The number can come from the start arguments as well as from a click, so it is checked before it
// becomes an index: 0 to 5 pass, while 6 gives nullopt and page falls back to the list.
std::optional<std::size_t> shown_document(std::optional<std::uint64_t> doc) {
    if (!doc || *doc >= LEGAL_DOCUMENTS.size()) return std::nullopt;
    return static_cast<std::size_t>(*doc);
}

std::string repository_url() { return "https://github.com/" + std::string(updater::REPOSITORY); }

// The path is appended as it stands, without escaping, so a document's path must already be valid
// inside a URL.
std::string document_url(std::string_view path) {
    return repository_url() + "/blob/main/" + std::string(path);
}

// The result is a view into url, so the caller has to keep that string alive while the view is in
// use.
std::string_view without_scheme(std::string_view url) {
    while (starts(url, "https://")) url.remove_prefix(8);
    return url;
}

// Splits at each newline and drops a carriage return just before it. There is at least one entry:
// empty text gives one empty line, and a text that ends in a newline gives an empty last line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) return out;
        text.remove_prefix(end + 1);
    }
}

// Leading blanks are skipped, so a nested item is recognised, but its depth is not kept. "  12.
// Text" gives the prefix "12." and the rest "Text"; the number is copied from the source, not
// counted. A line without a marker comes back whole, leading blanks included.
ItemPrefix item_prefix(std::string_view line) {
    const std::string_view t = ltrim(line);
    if (starts(t, "- ")) return {ItemKind::Bullet, "•", t.substr(2)};
    if (starts(t, "> ")) return {ItemKind::Quote, "", t.substr(2)};
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits > 0 && t.substr(digits, 2) == ". ")
        return {ItemKind::Numbered, std::string(t.substr(0, digits)) + ".", t.substr(digits + 2)};
    return {ItemKind::None, "", line};
}

// Each pass takes one line as the start of a block and then takes in the lines that belong to it.
// The lines "- a", "  b" and "c" give a bullet "a b" and a paragraph "c", because only a paragraph
// accepts an unindented line.
std::vector<Block> parse(std::string_view markdown) {
    const std::vector<std::string_view> all = lines(markdown);
    std::vector<Block> blocks;
    std::size_t i = 0;
    while (i < all.size()) {
        const std::string_view line = rtrim(all[i]);
        ++i;
        if (line.empty()) continue;
        // "## x" fails this test because its second character is not a space, so the order of the
        // two heading tests does not matter. Deeper headings match neither and become paragraphs
        // with their marks.
        if (starts(line, "# ")) {
            blocks.push_back({BlockKind::Heading1, std::string(line.substr(2)), "", {}});
            continue;
        }
        if (starts(line, "## ")) {
            blocks.push_back({BlockKind::Heading2, std::string(line.substr(3)), "", {}});
            continue;
        }
        // Rows are kept whole and split into cells only when drawn. The first row has to start at
        // the left edge; the rows after it may be indented.
        if (starts(line, "|")) {
            Block table{BlockKind::Table, "", "", {line}};
            while (i < all.size() && starts(ltrim(rtrim(all[i])), "|")) table.rows.push_back(rtrim(all[i++]));
            blocks.push_back(std::move(table));
            continue;
        }
        const ItemPrefix item = item_prefix(line);
        Block block{block_kind(item.kind), std::string(item.rest), item.prefix, {}};
        while (i < all.size()) {
            const std::string_view next = rtrim(all[i]);
            if (next.empty()) break;
            // An indented line with a marker of its own ends the current block, so a nested list
            // item becomes a separate item and not text of its parent.
            const bool has_prefix = item_prefix(next).kind != ItemKind::None;
            // An indented line carries on any block; a plain one only a paragraph.
            const bool indented = starts(next, "  ") && next.size() > 1 && !has_prefix;
            if (!indented && (block.kind != BlockKind::Paragraph || has_prefix ||
                              starts(next, "#") || starts(next, "|")))
                break;
            // A line break in the source becomes one space; the real line breaks are chosen by the
            // width at drawing time.
            block.text += ' ';
            block.text += continuation(next);
            ++i;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// "| a | b |" gives "a" and "b". The outer bars go first, since they would otherwise add an empty
// cell at each end. Empty cells between bars are kept, and even an empty line yields one cell.
std::vector<std::string_view> table_cells(std::string_view line) {
    line = trim(line);
    while (starts(line, "|")) line.remove_prefix(1);
    while (!line.empty() && line.back() == '|') line.remove_suffix(1);
    std::vector<std::string_view> cells;
    for (;;) {
        const std::size_t bar = line.find('|');
        cells.push_back(trim(line.substr(0, bar)));
        if (bar == std::string_view::npos) return cells;
        line.remove_prefix(bar + 1);
    }
}

// "|---|:-:|" passes, and so does a row whose cells are all blank; table draws neither.
bool is_separator_row(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '-' || c == ':' || c == '|'; });
}

// The 16 is the cell padding of 8 that table sets, once on each side of a gap. A width of 500 with
// 3 columns gives (500 - 32) / 3 = 156. The floor of 80 can make a table wider than the space
// available. Raising n to 1 keeps n - 1 from wrapping and the divisor above zero.
float column_width(float available, std::size_t n) {
    n = std::max<std::size_t>(n, 1);
    return std::max((available - 16.f * static_cast<float>(n - 1)) / static_cast<float>(n), 80.f);
}

// Keeps a link's label and drops its target: "see [A](u) now" becomes "see A now".
std::string strip_links(std::string_view text) {
    std::string out;
    for (;;) {
        const std::size_t open = text.find('[');
        const std::size_t mid = open == std::string_view::npos ? open : text.find("](", open + 1);
        const std::size_t close = mid == std::string_view::npos ? mid : text.find(')', mid + 2);
        // If one of the three marks is missing, npos is passed along to here and the remaining
        // text is copied unchanged.
        if (close == std::string_view::npos) {
            out += text;
            return out;
        }
        out += text.substr(0, open);
        out += text.substr(open + 1, mid - open - 1);
        text.remove_prefix(close + 1);
    }
}

// Each mark switches a style on or off, and the text between two switches becomes one piece: "a
// **b** c" gives "a ", a bold "b" and " c". Blanks stay in the pieces because the drawing overload
// takes its word spacing from them. A mark that is not closed holds to the end of the text.
std::vector<Piece> rich(std::string_view text) {
    const std::string s = strip_links(text);
    std::vector<Piece> pieces;
    Piece current;
    auto flush = [&] {
        if (!current.text.empty()) pieces.push_back(current);
        // Only the text is cleared; bold and code have to carry over into the next piece.
        current.text.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "**") == 0) {
            flush();
            current.bold = !current.bold;
            i += 2;
        } else if (s[i] == '`') {
            flush();
            current.code = !current.code;
            ++i;
        } else {
            current.text += s[i++];
        }
    }
    flush();
    return pieces;
}

// --- Drawing ------------------------------------------------------------------------------

void rich(std::string_view text, Family family, float size, theme::Rgba colour) {
    const float wrap = std::max(1.f, w::available_width());
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float line_height = 1.5f * size;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // These offsets from origin run on from piece to piece, so a bold or code word continues the
    // line that the piece before it began.
    float x = 0, y = 0, widest = 0;
    for (const Piece& piece : rich(text)) {
        // Code wins over bold: such a piece keeps the proportional font, the slightly smaller size
        // and the caller's colour even inside bold text.
        const Family f = piece.code ? Family::Proportional : piece.bold ? Family::Bold : family;
        const float s = piece.code ? size - 0.5f : size;
        const theme::Rgba c = piece.bold && !piece.code ? theme::colour(Palette::text) : colour;
        ImFont* font = theme::font(f, s);
        std::string_view rest = piece.text;
        while (!rest.empty()) {
            // One word with the blanks after it; a line breaks only before a word.
            std::size_t end = rest.find_first_not_of(' ');
            end = end == std::string_view::npos ? rest.size() : rest.find(' ', end);
            if (end == std::string_view::npos) end = rest.size();
            // For "foo  bar" the word is "foo" and the token is "foo  ". When no word follows, the
            // search gives npos, the largest value, and min settles on the end of rest.
            const std::size_t full = std::min(rest.size(), rest.find_first_not_of(' ', end));
            const std::string_view word = rest.substr(0, end), token = rest.substr(0, full);
            const float word_w = font->CalcTextSizeA(s, FLT_MAX, 0, word.data(), word.data() + word.size()).x;
            const float token_w = font->CalcTextSizeA(s, FLT_MAX, 0, token.data(), token.data() + token.size()).x;
            // Only the word itself has to fit, not the blanks after it. The test x > 0 keeps a
            // word wider than the whole line from leaving an empty line above it.
            if (x > 0 && x + word_w > wrap) {
                x = 0;
                y += line_height;
            }
            const ImVec2 at = origin + ImVec2(x, y + (line_height - s) / 2);
            if (piece.code)
                draw->AddRectFilled(at - ImVec2(2, 1), at + ImVec2(word_w + 2, s + 1),
                                    col(theme::colour(Palette::faint)), 3);
            draw->AddText(font, s, at, col(c), word.data(), word.data() + word.size());
            x += token_w;
            widest = std::max(widest, x);
            rest.remove_prefix(full);
        }
    }
    // Painting on the draw list reserves no room, so Dummy claims the area for the layout. y is
    // the top of the last line, hence the added line_height; empty text still takes up one line.
    ImGui::Dummy(ImVec2(std::min(std::max(widest, 1.f), wrap), y + line_height));
}

// The column width follows the first row's cell count, but the table declares as many columns as
// the longest row has, because TableSetColumnIndex needs an index below the declared count.
void table(const std::vector<std::string_view>& rows) {
    if (rows.empty()) return;
    const std::size_t n = table_cells(rows.front()).size();
    std::size_t most = n;
    for (auto row : rows) most = std::max(most, table_cells(row).size());
    const float width = column_width(w::available_width(), n);
    // The tables share the label "##table", so the running number is what keeps their ImGui IDs
    // apart.
    ImGui::PushID(TABLE_NUMBER++);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 4));
    if (ImGui::BeginTable("##table", static_cast<int>(most),
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit |
                              ImGuiTableFlags_NoPadOuterX)) {
        for (std::size_t c = 0; c < most; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, width);
        bool header = true;
        for (auto row : rows) {
            // Skipped before TableNextRow, so the separator leaves no empty row behind.
            if (is_separator_row(row)) continue;
            ImGui::TableNextRow();
            int column = 0;
            for (auto cell : table_cells(row)) {
                ImGui::TableSetColumnIndex(column++);
                if (header)
                    rich(cell, Family::Bold, 12.5f, theme::colour(Palette::muted));
                else
                    rich(cell, Family::Proportional, 12.5f, theme::colour(Palette::text));
            }
            header = false;
        }
        // EndTable may only follow a BeginTable that returned true, while the two pops below have
        // to run either way.
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void paragraph(std::string_view prefix, std::string_view text) {
    // This is 1.5 * 13.5, the line height rich uses at this font size. If the size changes, this
    // has to follow, or the marker no longer lines up with the first line of text.
    constexpr float ROW = 20.25f;  // one line of the item's text
    w::row(
        [&] {
            w::space(4);
            w::place(22, ROW);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::GetWindowDrawList()->AddText(theme::font(Family::Bold, 13.5f), 13.5f,
                                                at + ImVec2(0, (ROW - 13.5f) / 2),
                                                col(theme::colour(Palette::accent)),
                                                prefix.data(), prefix.data() + prefix.size());
            w::column([&] { rich(text, Family::Proportional, 13.5f, theme::colour(Palette::text)); });
        },
        -1, false, ROW);
    w::space(4);
}

void markdown(std::string_view text) {
    // Restarting at each draw gives a table the same ID in every frame, which ImGui needs to
    // recognise it.
    TABLE_NUMBER = 0;
    w::limit_width(760, [&] {
        w::column([&] {
            for (const Block& block : parse(text)) {
                switch (block.kind) {
                case BlockKind::Heading1: {
                    rich(block.text, Family::Bold, 21, theme::colour(Palette::text));
                    w::space(12);
                    // AddLine does not move the cursor, so the spaces before and after it make the
                    // room around the rule.
                    const ImVec2 at = ImGui::GetCursorScreenPos();
                    ImGui::GetWindowDrawList()->AddLine(
                        at + ImVec2(0, 0.5f), at + ImVec2(w::available_width(), 0.5f),
                        col(theme::colour(Palette::border)), 1);
                    w::space(12);
                    break;
                }
                case BlockKind::Heading2:
                    w::space(16);
                    rich(block.text, Family::Bold, 16, theme::colour(Palette::accent));
                    w::space(6);
                    break;
                case BlockKind::Table:
                    w::space(4);
                    table(block.rows);
                    w::space(10);
                    break;
                case BlockKind::Paragraph:
                    rich(block.text, Family::Proportional, 13.5f, theme::colour(Palette::text));
                    w::space(8);
                    break;
                case BlockKind::Quote: {
                    w::FrameStyle style;
                    style.margin_x = 12;
                    style.margin_y = 8;
                    style.radius = 8;
                    style.fill = theme::colour(Palette::accent_soft);
                    style.stroke_width = 0;
                    w::frame(style, [&] {
                        rich(block.text, Family::Proportional, 13, theme::colour(Palette::text));
                    });
                    w::space(8);
                    break;
                }
                case BlockKind::Bullet:
                case BlockKind::Numbered:
                    paragraph(block.prefix, block.text);
                    break;
                }
            }
        });
    });
}

// Shows the text unwrapped in a scrolling child window and lays out only the rows in view, which
// keeps a very long document cheap to draw.
void plain_text(std::string_view text) {
    const std::vector<std::string_view> all = lines(text);
    constexpr float SIZE = 11.5f;
    ImFont* font = theme::font(Family::Monospace, SIZE);
    const float row_height = SIZE + 2;
    // The clipper works out positions from this step, so it has to equal what one row really
    // takes: the Dummy's height plus the item spacing. With a spacing of 4 it is 17.5, so 29 lines
    // need 507.5 and 30 lines reach the limit of 520.
    const float step = row_height + ImGui::GetStyle().ItemSpacing.y;
    const float height = std::min(520.f, step * static_cast<float>(all.size()));
    ImGui::BeginChild("##plain", ImVec2(w::available_width(), height), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(all.size()), step);
    const ImU32 colour = col(theme::colour(Palette::text));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::string_view line = all[static_cast<std::size_t>(i)];
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const float width = font->CalcTextSizeA(SIZE, FLT_MAX, 0, line.data(), line.data() + line.size()).x;
            ImGui::GetWindowDrawList()->AddText(font, SIZE, at + ImVec2(0, 1), colour, line.data(),
                                                line.data() + line.size());
            // The Dummy moves the cursor on by one row, and its width tells the child window how
            // far it can scroll sideways.
            ImGui::Dummy(ImVec2(std::max(width, 1.f), row_height));
        }
    }
    // EndChild is due whatever BeginChild returned, unlike EndTable.
    ImGui::EndChild();
}

void viewer(SettingsApp& app, const LegalDocument& document) {
    bool back = false, github = false;
    w::row([&] {
        back = w::secondary_button("← Các văn bản").clicked;
        w::space(8);
        github = link::hyperlink("Xem trên GitHub", document_url(document.path), 13);
    });
    // The document is still drawn below in this frame. That works because the reference points
    // into LEGAL_DOCUMENTS and does not depend on app.doc.
    if (back) app.doc.reset();
    if (github) link::open(app.world, document_url(document.path));
    w::space(10);
    w::card([&] {
        if (is_markdown(document.path))
            markdown(document.text);
        else
            plain_text(document.text);
    });
}

void page(SettingsApp& app) {
    if (const auto shown = shown_document(app.doc)) {
        viewer(app, LEGAL_DOCUMENTS[*shown]);
        return;
    }
    std::optional<std::size_t> chosen;
    w::card([&] {
        for (std::size_t i = 0; i < LEGAL_DOCUMENTS.size(); ++i) {
            const LegalDocument& document = LEGAL_DOCUMENTS[i];
            if (i > 0) w::divider();
            // The buttons all carry the same label, so the index is needed to give each one its
            // own ID.
            ImGui::PushID(static_cast<int>(i));
            w::split_row(
                220, [&] { w::setting_row(document.title, document.description); },
                [&] {
                    if (w::secondary_button("Xem").clicked) chosen = i;
                });
            ImGui::PopID();
        }
    });
    // Applied after the loop, so the list is drawn complete and the viewer takes over in the next
    // frame.
    if (chosen) app.doc = *chosen;
    w::space(8);
    // Kept in a local string because without_scheme returns a view into it.
    const std::string repository = repository_url();
    bool open = false;
    w::row(
        [&] {
            w::muted("Các văn bản này cũng có tại");
            open = link::hyperlink(without_scheme(repository), repository, 12.5f);
        },
        -1, true);
    if (open) link::open(app.world, repository);
}

}  // namespace lurvin_settings::legal

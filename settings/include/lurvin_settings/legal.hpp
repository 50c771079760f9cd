#pragma once
// The legal page: the product's six documents, built into the program, listed and shown in the
// window, five of them through a small Markdown reader and the long licence list as plain text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/theme.hpp"

namespace lurvin_settings::legal {

struct LegalDocument {
    std::string_view title;
    std::string_view description;
    std::string_view path;  // in the source repository
    std::string_view text;
};

extern const std::array<LegalDocument, 6> LEGAL_DOCUMENTS;

// ".md" documents and the top-level LICENSE are Markdown; the rest is plain text.
bool is_markdown(std::string_view path);
// The document `doc` asks for; none (the list) for no number or one past the table.
std::optional<std::size_t> shown_document(std::optional<std::uint64_t> doc);

std::string repository_url();                       // the repository's page
std::string document_url(std::string_view path);    // a document's page in it
std::string_view without_scheme(std::string_view url);

// The lines of a text: split at "\n", a "\r" before it dropped.
std::vector<std::string_view> lines(std::string_view text);

// --- The Markdown subset ------------------------------------------------------------------

enum class ItemKind : std::uint8_t { None, Bullet, Quote, Numbered };
struct ItemPrefix {
    ItemKind kind = ItemKind::None;
    std::string prefix;     // "•", "12.", or empty
    std::string_view rest;  // the line after its marker; the whole line for None
};
ItemPrefix item_prefix(std::string_view line);

enum class BlockKind : std::uint8_t { Heading1, Heading2, Table, Paragraph, Quote, Bullet, Numbered };
struct Block {
    BlockKind kind;
    std::string text;                    // headings, paragraphs, items, quotes
    std::string prefix;                  // items
    std::vector<std::string_view> rows;  // tables: the block's lines
    bool operator==(const Block&) const = default;
};
std::vector<Block> parse(std::string_view markdown);

// The cells of one table line, trimmed, outer bars dropped.
std::vector<std::string_view> table_cells(std::string_view line);
// A line of only blanks, '-', ':' and '|': the row under a table's header.
bool is_separator_row(std::string_view line);
// The width of each of `n` columns in `available` points.
float column_width(float available, std::size_t n);

// Inline styling: links become their label, "**" toggles bold and a backtick toggles code.
struct Piece {
    std::string text;
    bool bold = false;
    bool code = false;
    bool operator==(const Piece&) const = default;
};
std::string strip_links(std::string_view text);
std::vector<Piece> rich(std::string_view text);

// --- Drawing ------------------------------------------------------------------------------

void page(SettingsApp& app);
void viewer(SettingsApp& app, const LegalDocument& document);
void markdown(std::string_view text);
// One wrapped text of pieces in the base font and colour (bold pieces in the text colour).
void rich(std::string_view text, theme::Family family, float size, theme::Rgba colour);
void table(const std::vector<std::string_view>& rows);
void paragraph(std::string_view prefix, std::string_view text);
void plain_text(std::string_view text);

}  // namespace lurvin_settings::legal

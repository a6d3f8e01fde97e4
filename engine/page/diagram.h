#pragma once
// What a page shows browsers that run no applet: the final position of the
// main line drawn as inline SVG, the game card, and a link to the record; and
// the head lines that let such a browser read the page's bytes right.
//
// Column letters: A to Z without I on boards up to 25 wide, as players write
// them. Wider boards keep those 25 letters for their first columns and go on
// with two letters from the same alphabet (AA, AB, ..., AZ, BA, BB), so every
// label stays short and unambiguous. Rows are numbered from the bottom.

#include "sgf/game_reader.h"
#include "tervanil/game_card.h"
#include "tervanil/options.h"
#include "text/code_page.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tervanil {

/// The label of column `x` (0 at the left) on a board `width` points wide.
std::string columnLabel(int x, int width);

/// The SVG element of the reader's final position, on one or more lines, each
/// ending CR LF. Only numbers and fixed words of its own go into it.
void appendDiagramSvg(std::string& out, const GameReader& reader);

/// The game card as a DL element, lines ending CR LF, every text HTML-escaped
/// and the comment's line breaks kept as BR.
void appendCardHtml(std::string& out, const GameCard& card);

/// `name` with every byte but the unreserved ASCII ones (letters, digits,
/// "-._~") written as %XX, for a link.
std::string percentEncoded(std::string_view name);

/// A relative path ("a b/c.htm"), each of its names percent-encoded and the
/// "/" between them kept ("a%20b/c.htm").
std::string encodedPath(std::string_view path);

/// Where the links of a page of a site lead, each relative to the page and
/// ready for an HREF (percent-encoded); an empty one is left out.
struct SiteLinks {
    std::string index;
    std::string previous;
    std::string next;
    std::string record; // the record's copy beside the page
    std::string script; // the viewer's script at the site's top
};

/// The heading that names a game: its players, else its name (GN), else
/// `fallbackName`; the record's own bytes, not yet escaped.
std::string gameTitle(const GameCard& card, std::string_view fallbackName);

/// The lines the page adds after the PARAM for `fallback`, from the fallback
/// DIV to its end and, for the viewer, the SCRIPT line; each ends CR LF. Empty
/// for Fallback::None. A record the reader cannot draw gets a one-line notice
/// in place of the board; one of several `games` (a collection) says so. A
/// page of a site (`site` given) begins with the game's heading and the links
/// to the index and the pages before and after it, and links to its record
/// and script where `site` says.
std::string fallbackBlock(const GameReader& reader, std::string_view sourceName, Fallback fallback,
                          std::size_t games = 1, const SiteLinks* site = nullptr);

/// The head lines of a page with a fallback: the charset META (Shift_JIS for a
/// record read as Shift-JIS; UTF-8 where the record names UTF-8 or its bytes
/// are valid UTF-8; none otherwise), then the viewport META. Each ends CR LF.
std::string fallbackHeadLines(CodePage readIn, bool namesUtf8, bool validUtf8);
/// The same with a charset META that names `charset`, none where it is empty.
std::string fallbackHeadLines(std::string_view charset);

} // namespace tervanil

/*
 * Builds the part of a page that browsers without the applet see, plus the head lines for such
 * pages. fallbackBlock assembles it in order: on a site page a heading and navigation links, then
 * a DIV holding a collection notice, the SVG diagram (or a notice where the reader cannot draw the
 * record), the game card and a link to the record, and for the viewer fallback a SCRIPT line. The
 * diagram is drawn from the reader's board and last move in fixed drawing units and then scaled.
 * The drawing, card and links are built in the same append-to-string style, with every record text
 * HTML-escaped and every name percent-encoded for links.
 */
#include "page/diagram.h"

#include "text/html_escape.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace tervanil {
namespace {

// Drawing units: points 20 apart, margins for the row numbers on the left and
// the column letters below.
constexpr int spacing = 20;
// The left margin leaves room for the row numbers drawn at x=13, and the bottom margin for the
// column letters drawn 20 below the last line.
constexpr int left = 30, top = 14, right = 14, bottom = 26;
constexpr int largestSide = 400; // pixels

constexpr std::string_view columnLetters = "ABCDEFGHJKLMNOPQRSTUVWXYZ";

// to_chars writes no locale separators, and 24 chars hold any long in decimal.
void appendNumber(std::string& out, long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Rows count from the bottom, so on a 19 by 19 board x=3, y=15 names D4.
std::string pointName(int x, int y, const GoBoard& board) {
    return columnLabel(x, board.width()) + std::to_string(board.height() - y);
}

// A problem gets no move count, and the last move is named only when it has a colour; a pass is
// named "pass" rather than a point.
std::string ariaLabel(const GameReader& reader) {
    const GoBoard& board = reader.board();
    std::string label = "Go board " + std::to_string(board.width()) + " by " +
                        std::to_string(board.height()) + ", ";
    if (reader.problem())
        return label + "starting position of the problem";
    const std::size_t moves = reader.card().moves;
    if (moves == 0)
        return label + "no moves";
    label += "after " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
    const PlayedMove& last = reader.lastMove();
    if (last.colour != Stone::Empty) {
        label += last.colour == Stone::Black ? ", last Black " : ", last White ";
        label += last.pass ? std::string("pass") : pointName(last.x, last.y, board);
    }
    return label;
}

// The conventional star points of the square 9, 13 and 19 boards.
bool isStarPoint(int x, int y, int size) {
    // On 19 the star lines are the fixed 3, 9 and 15. Otherwise the edge distance gives 2, 4 and 6
    // on a 9 board and 3, 6 and 9 on a 13 board.
    auto line = [size](int v) {
        const int edge = size == 9 ? 2 : 3;
        if (size == 19)
            return v == 3 || v == 9 || v == 15;
        return v == edge || v == size - 1 - edge || v == size / 2;
    };
    // Both coordinates must lie on star lines. On 9, (2,4) passes this test but fails the next,
    // since only its y is the centre.
    if (!line(x) || !line(y))
        return false;
    // On 9 and 13 only the corners and the centre.
    return size == 19 || (x == size / 2) == (y == size / 2);
}

// Opens a circle at a point's drawing position. `rest` must begin with the closing quote of cy and
// finish the element.
void appendCircle(std::string& out, int x, int y, std::string_view rest) {
    out += "<circle cx=\"";
    appendNumber(out, left + spacing * x);
    out += "\" cy=\"";
    appendNumber(out, top + spacing * y);
    out += rest;
}

// One group per colour states the fill once. White stones get a black stroke so they stand out on
// the board colour.
void appendStones(std::string& out, const GoBoard& board, Stone colour) {
    out += colour == Stone::Black ? "<g fill=\"#000\">" : "<g fill=\"#fff\" stroke=\"#000\">";
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            if (board.at(x, y) == colour)
                appendCircle(out, x, y, "\" r=\"9.5\"/>");
    out += "</g>\r\n";
}

} // namespace

// A board 25 wide or less uses one letter. On wider boards x=25 gives AA and x=30 gives AF: the
// quotient minus one picks the first letter and the remainder picks the second.
std::string columnLabel(int x, int width) {
    const int letters = static_cast<int>(columnLetters.size());
    if (x < letters || width <= letters)
        return std::string(1, columnLetters[x % letters]);
    return {columnLetters[x / letters - 1], columnLetters[x % letters]};
}

void appendDiagramSvg(std::string& out, const GameReader& reader) {
    const GoBoard& board = reader.board();
    const int w = board.width(), h = board.height();
    // A 19 by 19 board gives a view of 30+360+14=404 by 14+360+26=400 units.
    const int viewWidth = left + spacing * (w - 1) + right;
    const int viewHeight = top + spacing * (h - 1) + bottom;
    const int longest = std::max(viewWidth, viewHeight);
    // Scaled down to fit 400 pixels, but to no less than 3/5 of the drawing, so
    // that the points of the largest boards stay apart; the style's max-width
    // still fits it to a narrow screen.
    const int numerator = std::max(std::min(largestSide, longest), longest * 3 / 5);
    const int pixelWidth = viewWidth * numerator / longest;
    const int pixelHeight = viewHeight * numerator / longest;

    // Roughly 40 bytes per point, enough for a stone circle at each.
    out.reserve(out.size() + 2048 + 40 * static_cast<std::size_t>(w * h));
    out += "<svg class=\"tervanil-diagram\" viewBox=\"0 0 ";
    appendNumber(out, viewWidth);
    out += ' ';
    appendNumber(out, viewHeight);
    out += "\" width=\"";
    appendNumber(out, pixelWidth);
    out += "\" height=\"";
    appendNumber(out, pixelHeight);
    out += "\" style=\"max-width:100%;height:auto\" xmlns=\"http://www.w3.org/2000/svg\" "
           "role=\"img\" aria-label=\"";
    appendHtmlEscapedForAnyQuotes(out, ariaLabel(reader));
    out += "\">\r\n<rect width=\"";
    appendNumber(out, viewWidth);
    out += "\" height=\"";
    appendNumber(out, viewHeight);
    out += "\" fill=\"#dcb35c\"/>\r\n<path stroke=\"#000\" d=\"";
    // The whole grid is one path: for each row, a move to the left edge and a horizontal line to
    // lastX; then the same vertically for each column.
    const int lastX = left + spacing * (w - 1), lastY = top + spacing * (h - 1);
    for (int y = 0; y < h; ++y) {
        out += 'M';
        appendNumber(out, left);
        out += ' ';
        appendNumber(out, top + spacing * y);
        out += 'H';
        appendNumber(out, lastX);
    }
    for (int x = 0; x < w; ++x) {
        out += 'M';
        appendNumber(out, left + spacing * x);
        out += ' ';
        appendNumber(out, top);
        out += 'V';
        appendNumber(out, lastY);
    }
    out += "\"/>\r\n";
    // Star points are drawn only on square 9, 13 and 19 boards; other sizes get none.
    if (w == h && (w == 9 || w == 13 || w == 19)) {
        out += "<g fill=\"#000\">";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (isStarPoint(x, y, w))
                    appendCircle(out, x, y, "\" r=\"3\"/>");
        out += "</g>\r\n";
    }
    appendStones(out, board, Stone::Black);
    appendStones(out, board, Stone::White);
    const PlayedMove& last = reader.lastMove();
    // The ring is left out for a pass or where the point no longer holds a stone of the mover's
    // colour. Its colour contrasts with the stone under it.
    if (last.colour != Stone::Empty && !last.pass && board.at(last.x, last.y) == last.colour)
        appendCircle(out, last.x, last.y,
                     last.colour == Stone::Black
                         ? "\" r=\"5\" fill=\"none\" stroke=\"#fff\" stroke-width=\"2\"/>\r\n"
                         : "\" r=\"5\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>\r\n");
    out += "<g font-family=\"sans-serif\" font-size=\"10\" text-anchor=\"middle\">";
    for (int y = 0; y < h; ++y) {
        // The +4 sets the text baseline so that the number sits across its line; h-y counts rows
        // from the bottom.
        out += "<text x=\"13\" y=\"";
        appendNumber(out, top + spacing * y + 4);
        out += "\">";
        appendNumber(out, h - y);
        out += "</text>";
    }
    for (int x = 0; x < w; ++x) {
        out += "<text x=\"";
        appendNumber(out, left + spacing * x);
        out += "\" y=\"";
        appendNumber(out, lastY + 20);
        out += "\">";
        out += columnLabel(x, w);
        out += "</text>";
    }
    out += "</g>\r\n</svg>\r\n";
}

// A text that is empty leaves its entry out, but Moves is always written, 0 included.
void appendCardHtml(std::string& out, const GameCard& card) {
    out += "<DL CLASS=\"tervanil-card\">\r\n";
    auto entry = [&out](std::string_view term, std::string_view text) {
        if (text.empty())
            return;
        out += "<DT>";
        out += term;
        out += "</DT><DD>";
        appendHtmlEscapedForAnyQuotes(out, text);
        out += "</DD>\r\n";
    };
    // A rank without a name is written as "(rank)" with no leading blank; a player with neither is
    // left out.
    auto player = [&out](std::string_view term, std::string_view name, std::string_view rank) {
        if (name.empty() && rank.empty())
            return;
        out += "<DT>";
        out += term;
        out += "</DT><DD>";
        appendHtmlEscapedForAnyQuotes(out, name);
        if (!rank.empty()) {
            out += name.empty() ? "(" : " (";
            appendHtmlEscapedForAnyQuotes(out, rank);
            out += ')';
        }
        out += "</DD>\r\n";
    };
    entry("Event", card.event);
    player("Black", card.black, card.blackRank);
    player("White", card.white, card.whiteRank);
    entry("Result", card.result);
    entry("Date", card.date);
    entry("Komi", card.komi);
    entry("Handicap", card.handicap);
    out += "<DT>Moves</DT><DD>";
    appendNumber(out, static_cast<long>(card.moves));
    out += "</DD>\r\n";
    if (!card.rootComment.empty()) {
        out += "<DT>Comment</DT><DD>";
        std::string_view rest = card.rootComment;
        // Each line of the comment is escaped on its own, with a BR between lines. A CR before a
        // LF stays in the escaped text.
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
            appendHtmlEscapedForAnyQuotes(out, rest.substr(0, end));
            out += "<BR>\r\n";
            rest.remove_prefix(end + 1);
        }
        appendHtmlEscapedForAnyQuotes(out, rest);
        out += "</DD>\r\n";
    }
    out += "</DL>\r\n";
}

// Works byte by byte, so each byte of a multibyte name becomes its own %XX: "a b.sgf" gives
// "a%20b.sgf".
std::string percentEncoded(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

// Each name between slashes is encoded on its own, and empty names between doubled slashes stay
// empty.
std::string encodedPath(std::string_view path) {
    std::string out;
    for (size_t slash; (slash = path.find('/')) != std::string_view::npos;) {
        out += percentEncoded(path.substr(0, slash));
        out += '/';
        path.remove_prefix(slash + 1);
    }
    return out + percentEncoded(path);
}

// When only one player is known, the other shows as "?", so a black player X alone gives "X (B) vs
// ? (W)".
std::string gameTitle(const GameCard& card, std::string_view fallbackName) {
    if (!card.black.empty() || !card.white.empty()) {
        const std::string black = card.black.empty() ? std::string("?") : card.black;
        const std::string white = card.white.empty() ? std::string("?") : card.white;
        return black + " (B) vs " + white + " (W)";
    }
    if (!card.gameName.empty())
        return card.gameName;
    return std::string(fallbackName);
}

namespace {

// A name may hold a line break, which the file system allows; shown as a
// blank, it cannot part the block's lines.
std::string oneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// The href and rel are written as given, and the text is not escaped; callers here pass encoded
// links and fixed words.
void appendLink(std::string& out, std::string_view href, std::string_view rel,
                std::string_view text) {
    out += "<A HREF=\"";
    out += href;
    out += "\" REL=\"";
    out += rel;
    out += "\">";
    out += text;
    out += "</A>";
}

// A collection's page shows whichever of its games the reader chooses: its
// heading names the file and its number of games, not the first game.
void appendSiteHead(std::string& out, const GameReader& reader, std::string_view sourceName,
                    std::size_t games, const SiteLinks& site) {
    out += "<H1 CLASS=\"tervanil-heading\">";
    if (games > 1) {
        appendHtmlEscapedForAnyQuotes(out, oneLine(sourceName));
        out += ", ";
        appendNumber(out, static_cast<long>(games));
        out += " games";
    } else {
        appendHtmlEscapedForAnyQuotes(out, oneLine(gameTitle(reader.card(), sourceName)));
    }
    out += "</H1>\r\n<P CLASS=\"tervanil-nav\">";
    // Index always appears, while Previous and Next appear only when their links are non-empty,
    // joined by " | ".
    appendLink(out, site.index, "index", "Index");
    if (!site.previous.empty()) {
        out += " | ";
        appendLink(out, site.previous, "prev", "Previous");
    }
    if (!site.next.empty()) {
        out += " | ";
        appendLink(out, site.next, "next", "Next");
    }
    out += "</P>\r\n";
}

} // namespace

std::string fallbackBlock(const GameReader& reader, std::string_view sourceName, Fallback fallback,
                          std::size_t games, const SiteLinks* site) {
    if (fallback == Fallback::None)
        return {};
    std::string out;
    // Before the DIV, which a script may put its board in place of.
    if (site)
        appendSiteHead(out, reader, sourceName, games, *site);
    out += "<DIV CLASS=\"tervanil-fallback\">\r\n";
    if (games > 1) {
        out += "<P CLASS=\"tervanil-games\">This file holds ";
        appendNumber(out, static_cast<long>(games));
        out += " games; the board and the card show the first.</P>\r\n";
    }
    // A record that cannot be drawn still gets its card and link; only the board is replaced by
    // the reader's reason.
    if (reader.readable()) {
        appendDiagramSvg(out, reader);
    } else {
        out += "<P CLASS=\"tervanil-notice\">No diagram: ";
        appendHtmlEscapedForAnyQuotes(out, reader.unreadableReason());
        out += "</P>\r\n";
    }
    appendCardHtml(out, reader.card());
    out += "<P CLASS=\"tervanil-source\"><A HREF=\"";
    // Without a site the link is the source name, percent-encoded, in the folder above the page.
    if (site) {
        out += site->record;
    } else {
        out += "../";
        out += percentEncoded(sourceName);
    }
    out += "\">";
    appendHtmlEscapedForAnyQuotes(out, oneLine(sourceName));
    out += "</A></P>\r\n</DIV>\r\n";
    // Only the viewer fallback loads a script: the site's script path, or the script's name beside
    // the page.
    if (fallback == Fallback::Viewer) {
        out += "<SCRIPT SRC=\"";
        out += site ? std::string_view(site->script) : std::string_view("tervanil-viewer.js");
        out += "\"></SCRIPT>\r\n";
    }
    return out;
}

// Shift-JIS reading wins over any sign of UTF-8. When neither applies the charset is empty, and no
// charset META is written.
std::string fallbackHeadLines(CodePage readIn, bool namesUtf8, bool validUtf8) {
    return fallbackHeadLines(readIn == CodePage::ShiftJis ? "Shift_JIS"
                             : (namesUtf8 || validUtf8)   ? "UTF-8"
                                                          : "");
}

std::string fallbackHeadLines(std::string_view charset) {
    std::string out;
    // The viewport META is written in every case; the charset META only for a non-empty charset.
    if (!charset.empty()) {
        out += "<META charset=\"";
        out += charset;
        out += "\">\r\n";
    }
    out += "<META name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
    return out;
}

} // namespace tervanil

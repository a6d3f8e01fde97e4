/*
 * Builds the HTML index pages of a run from its PageReports. The site index has one row per game,
 * with an anchor link into multi-game pages. The plain index has one row per page, showing only
 * its first card. Game fields are converted to UTF-8 from the record's charset, and file names
 * from the system charset, before HTML escaping. writeIndexPage writes the plain index through an
 * AtomicFileWriter.
 */
#include "tervanil/run_index.h"

#include "files/file_access.h"
#include "page/diagram.h"
#include "page/record_charset.h"
#include "run/conversion_run.h"
#include "text/charset_detect.h"
#include "text/html_escape.h"
#include "text/typed_text.h"

#include <algorithm>

namespace tervanil {
namespace {

// The text is converted from `charset` to UTF-8 and then escaped, so the cell is always UTF-8
// markup.
void addCell(std::string& page, std::string_view text, std::string_view charset) {
    page += "<TD>";
    page += htmlEscapedForDoubleQuotes(shownInUtf8(text, charset));
    page += "</TD>";
}

// "name rank", or whichever of the two is given.
std::string withRank(const std::string& name, const std::string& rank) {
    // For example, name "Lee" with no rank gives "Lee", and two empty fields give an empty cell.
    if (name.empty() || rank.empty())
        return name + rank;
    return name + " " + rank;
}

// The cells of a game after its link: black, white, result, date, event, moves.
void addGameCells(std::string& page, const GameCard* card, std::string_view charset) {
    // A missing card is shown through a default card, so every cell stays present but empty.
    const GameCard none;
    const GameCard& shown = card ? *card : none;
    addCell(page, withRank(shown.black, shown.blackRank), charset);
    addCell(page, withRank(shown.white, shown.whiteRank), charset);
    addCell(page, shown.result, charset);
    addCell(page, shown.date, charset);
    addCell(page, shown.event, charset);
    page += "<TD>";
    // The moves cell stays empty without a card, rather than showing the default card's count.
    if (card)
        page += std::to_string(shown.moves);
    page += "</TD>";
}

// For "a/b/c.sgf" this gives "a/b" and nameOf gives "c.sgf"; a path without a slash has an empty
// folder.
std::string_view folderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view nameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string fromSystem(std::string_view text) {
    return htmlEscapedForDoubleQuotes(transcoded(text, systemCharset(), "UTF-8").bytes);
}

} // namespace

std::string gameAddress(std::size_t number) {
    return "#g" + std::to_string(number);
}

std::string siteIndexPage(const std::vector<PageReport>& pages) {
    // Each report counts at least one game, matching the rows written below: reports with 0 and 3
    // games give "4 games in 2 files".
    size_t games = 0;
    for (const PageReport& report : pages)
        games += std::max<size_t>(report.games, 1);
    std::string page =
        "<!DOCTYPE html>\r\n<HTML>\r\n<HEAD>\r\n<META charset=\"UTF-8\">\r\n"
        "<META name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
        "<TITLE>Games</TITLE>\r\n"
        "<STYLE>body{font-family:sans-serif;margin:1em}"
        "table{border-collapse:collapse}th,td{padding:.2em .5em;text-align:left;"
        "border-bottom:1px solid #ccc}th{background:#eee}"
        ".tervanil-index td:last-child{text-align:right}"
        ".tervanil-index td:nth-child(6){white-space:nowrap}"
        ".tervanil-table{overflow-x:auto}</STYLE>\r\n"
        "</HEAD>\r\n<BODY>\r\n<H1>Games</H1>\r\n<P CLASS=\"tervanil-count\">";
    page += std::to_string(games) + (games == 1 ? " game in " : " games in ");
    page += std::to_string(pages.size()) + (pages.size() == 1 ? " file" : " files");
    // The table scrolls by itself where a phone is narrower than it.
    page += "</P>\r\n<DIV CLASS=\"tervanil-table\">\r\n<TABLE CLASS=\"tervanil-index\">\r\n"
            "<THEAD><TR><TH>Folder</TH><TH>Game</TH><TH>Black</TH><TH>White</TH>"
            "<TH>Result</TH><TH>Date</TH><TH>Event</TH><TH DATA-TYPE=\"number\">Moves</TH>"
            "</TR></THEAD>\r\n<TBODY>\r\n";
    for (const PageReport& report : pages) {
        const std::string charset = textCharset(report);
        const std::string folder = fromSystem(folderOf(report.sourceName));
        const std::string name = fromSystem(nameOf(report.sourceName));
        const std::string href = encodedPath(report.pageName);
        const size_t rows = std::max<size_t>(report.games, 1);
        for (size_t game = 1; game <= rows; ++game) {
            page += "<TR><TD>" + folder + "</TD><TD><A HREF=\"" + href;
            // Only pages with several games get anchors: with 3 games, the rows link to "#g1" to
            // "#g3", labelled "name, game 2" and so on.
            if (rows > 1)
                page += gameAddress(game);
            page += "\">" + name;
            if (rows > 1)
                page += ", game " + std::to_string(game);
            page += "</A></TD>";
            // Game 1 takes the report's card, and game n from 2 up takes laterCards[n-2]. For
            // example, game 3 uses laterCards[1]; a game beyond the later cards gets empty cells.
            const GameCard* card = game == 1 ? (report.card ? &*report.card : nullptr)
                                   : game - 2 < report.laterCards.size()
                                       ? &report.laterCards[game - 2]
                                       : nullptr;
            addGameCells(page, card, charset);
            page += "</TR>\r\n";
        }
    }
    page += "</TBODY>\r\n</TABLE>\r\n</DIV>\r\n<SCRIPT SRC=\"";
    page += siteIndexScriptName;
    page += "\"></SCRIPT>\r\n</BODY>\r\n</HTML>\r\n";
    return page;
}

std::string indexPage(const std::vector<PageReport>& pages) {
    std::string page = "<!DOCTYPE html>\r\n<HTML>\r\n<HEAD>\r\n<META charset=\"UTF-8\">\r\n"
                       "<TITLE>Index</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<TABLE>\r\n"
                       "<TR><TH>Page</TH><TH>Black</TH><TH>White</TH><TH>Result</TH>"
                       "<TH>Date</TH><TH>Event</TH><TH>Moves</TH></TR>\r\n";
    for (const PageReport& report : pages) {
        page += "<TR><TD><A HREF=\"";
        // Unlike the site index, the link uses percentEncoded, and the text is the whole source
        // name.
        page += percentEncoded(report.pageName);
        page += "\">";
        page += htmlEscapedForDoubleQuotes(
            transcoded(report.sourceName, systemCharset(), "UTF-8").bytes);
        page += "</A></TD>";
        addGameCells(page, report.card ? &*report.card : nullptr, textCharset(report));
        page += "</TR>\r\n";
    }
    page += "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
    return page;
}

void writeIndexPage(const std::filesystem::path& outputFolder,
                    const std::vector<PageReport>& pages) {
    const std::string shownName = "./" + outputFolder.filename().native() + "/" + indexPageName;
    // The page is fully written before commit; shownName, relative to the folder above, is the
    // name the writer is given for the file.
    AtomicFileWriter file((outputFolder / indexPageName).native(), shownName);
    file.write(indexPage(pages));
    file.commit();
}

} // namespace tervanil

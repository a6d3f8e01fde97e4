#pragma once
// The index of a run: one UTF-8 page that lists the run's pages with what
// their records say about the game, beside the pages in the output folder.

#include "tervanil/run_events.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tervanil {

/// The index's file name in the output folder.
inline constexpr const char* indexPageName = "index.htm";

/// The index page of `pages`, in the order given: a table of the link to each
/// page, black, white, result, date, event and the number of moves. Each text
/// is taken from its record's character set into UTF-8 and HTML-escaped; file
/// names are taken from the system's. A page without a card has empty cells.
std::string indexPage(const std::vector<PageReport>& pages);

/// The address of game `number` (counted from 1) of a collection on its page,
/// a fragment such as "#g2"; the one place that fixes its form.
std::string gameAddress(std::size_t number);

/// The name of the index's script at a site's top.
inline constexpr const char* siteIndexScriptName = "tervanil-index.js";

/// The index page of a site: a heading, then a table of every game of
/// `pages` (in the order given; a collection has a row for each of its games,
/// linking to that game on its page), grouped by folder, with the columns of
/// `indexPage` after the folder. Each report's `sourceName` and `pageName` are
/// paths below the site's top. The table works as it stands; the index script,
/// which the page loads, sorts it by a click on a column's head and filters it
/// by a search box.
std::string siteIndexPage(const std::vector<PageReport>& pages);

/// Writes `indexPage(pages)` to index.htm in `outputFolder`, replacing it
/// atomically. Throws EFCreateError or EWriteError as a page's save does.
void writeIndexPage(const std::filesystem::path& outputFolder,
                    const std::vector<PageReport>& pages);

} // namespace tervanil

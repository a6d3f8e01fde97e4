#pragma once
// The scan of a folder for SGF records and the run that turns each into a page.

#include "tervanil/options.h"
#include "tervanil/run_events.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tervanil {

/// The names of the records of `folder`: regular files (links followed) whose
/// names end in ".sgf" in any case and do not begin with ".", ordered by name
/// compared case-insensitively (ASCII), then by bytes. Unreadable folder: none.
std::vector<std::string> ScanSources(const std::filesystem::path& folder);

/// "SGF Count = N".
std::string sourceCountText(size_t count);

/// The output folder's name below the source folder: "TervanilOB" or "TervanilQM".
std::string outputFolderName(Applet applet);

/// The page's file name for a source: its last three bytes become "htm".
std::string pageName(std::string_view sourceName);

/// Throws EPageNameClash, naming the first two in the order of `sources`,
/// where two sources would give pages of one name (a.sgf and a.SGF).
void checkDistinctPageNames(const std::vector<std::string>& sources);

/// Converts every source, the last first, into the applet's output folder
/// below `folder` (created when missing). Pages are prepared ahead on up to
/// two threads of the run's own and put in place (renamed) on the calling
/// thread, in the run's order; `observer` hears of each then, on that thread.
/// The first failure ends the run with its exception: the pages before it are
/// in place, none after it is. Sources whose pages would have one name fail
/// the run before any page is written (checkDistinctPageNames), and an output
/// folder that cannot be made fails it with the system's reason. With `readCards`, each report
/// carries the game card of its record; with the viewer, the run first writes tervanil-viewer.js
/// into the output folder.
void RunConversion(const std::filesystem::path& folder, const std::vector<std::string>& sources,
                   const ConversionOptions& options, RunObserver* observer = nullptr,
                   bool readCards = false);

} // namespace tervanil

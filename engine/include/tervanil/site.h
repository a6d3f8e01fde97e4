#pragma once
// A site: every record below a folder, in all its subfolders, becomes a page at
// the same place below an output folder, with the record copied beside it,
// links from page to page and one index of every game. A run writes only the
// files whose bytes change, and removes what an earlier run wrote for a record
// that is gone; nothing else in the output folder.

#include "tervanil/exceptions.h"
#include "tervanil/options.h"
#include "tervanil/run_events.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tervanil {

/// A record of a site, by its place below the source folder.
struct SiteRecord {
    std::string folder; // "" at the top, "a/b" below it
    std::string name;   // the file's name
    /// "a/b/name", or the name alone at the top.
    std::string path() const;
};

struct SiteSources {
    /// In the site's order: a folder's records by name (as ScanSources orders
    /// them), then each of its subfolders in that order, depth first.
    std::vector<SiteRecord> records;
    /// Records that are symbolic links to files outside the source folder,
    /// passed over, by their paths below it.
    std::vector<std::string> linksOutside;
};

/// The records below `folder`: names ending in ".sgf" in any case, regular
/// files or links to regular files inside `folder`. Hidden files and folders
/// (names beginning with ".") are passed over, links to folders are not
/// followed, and `outputFolder` is passed over where it lies inside. A
/// folder that cannot be read is passed over. Memory: the records found, and
/// the names of one folder at a time.
SiteSources scanSiteSources(const std::filesystem::path& folder,
                            const std::filesystem::path& outputFolder);

/// The name of the site's own list of the files it wrote, inside the output folder.
inline constexpr const char* siteListName = ".tervanil-site";
/// The name of the lock file that one run at a time holds, inside the output folder.
inline constexpr const char* siteLockName = ".tervanil-site.lock";

/// What a site run tells its front end, on the calling thread.
class SiteObserver {
  public:
    virtual ~SiteObserver() = default;
    /// A page is in place: `written` when its bytes or its record's copy
    /// changed, `done` of `total` pages so far.
    virtual void pageDone(const PageReport& /*report*/, bool /*written*/, std::size_t /*done*/,
                          std::size_t /*total*/) {}
    /// A file that an earlier run wrote, for a record now gone, was removed.
    virtual void fileRemoved(const std::string& /*path*/) {}
};

/// Another run holds the output folder's lock.
class ESiteBusy : public Exception {
  public:
    explicit ESiteBusy(std::string_view outputFolder);
};

/// Two records whose pages would have one name, or a page that would take the
/// index's place: nothing is written.
class ESiteClash : public Exception {
    using Exception::Exception;
};

/// Writes the site of `sources` (of `folder`) into `outputFolder`, made when
/// missing: each record's page and copy at its place, the viewer's script
/// (with the viewer fallback) and the index with its script at the top, then
/// the removal of what an earlier run wrote for records now gone. Pages are
/// prepared on up to two threads. Throws ESiteBusy, ESiteClash, and the
/// failures of a conversion run; files written before a failure stay, and the
/// next run removes what is stale of them.
void RunSite(const std::filesystem::path& folder, const SiteSources& sources,
             const std::filesystem::path& outputFolder, const ConversionOptions& options,
             SiteObserver* observer = nullptr);

} // namespace tervanil

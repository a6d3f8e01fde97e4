#pragma once
// The site's own list, kept in the output folder: the files a run wrote, so
// that the next one knows what it may remove, and for each page what it was
// made from, so that the next one can leave a page whose record, options and
// neighbours are unchanged without making it again. The memo also keeps the
// page's report, which the index is made from.

#include "tervanil/run_events.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tervanil {

/// What a file's status says of its contents: a file whose stamp is unchanged
/// (and whose times are older than the run that took it) has its bytes.
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0; // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file at `path`, links followed or not; nothing where it is
/// missing or not a regular file.
std::optional<FileStamp> stampOf(const std::string& path, bool followLinks);

/// A page as a run left it.
struct PageMemo {
    std::string neighbours; // the pages it leads to, as its links name them
    FileStamp record;       // the record read
    FileStamp page, copy;   // the page and the record's copy, as written or found
    PageReport report;      // what the page's run found, for the index
};

struct SiteList {
    /// The files the site wrote, by their paths below the output folder.
    std::vector<std::string> files;
    /// When the run that made the memos began, by the clock that stamps files
    /// (a coarse one): a record changed since may still show an older time.
    std::int64_t started = 0;
    /// What besides its record and neighbours shapes every page: the program
    /// and the options the memos were made with.
    std::string pagesKey;
    /// By the record's path below the source folder.
    std::unordered_map<std::string, PageMemo> memos;
};

/// The list at `path`; an empty one where it is missing or not the site's.
/// Paths that would reach outside the output folder are left out, so that an
/// edited list cannot make a run remove anything else; memos that cannot be
/// read are left out, and their pages are made again.
SiteList readSiteList(const std::string& path);

/// The bytes of `list` as the file holds them.
std::string encodedSiteList(const SiteList& list);

/// Whether the memo of a page made by a run begun at `started` may stand for
/// the page now: it leads to the same `neighbours`, and the record and both
/// files are as that run left them, the record untouched since it began.
/// (The list's `pagesKey` is the caller's to compare.)
bool memoHolds(const PageMemo& memo, std::int64_t started, std::string_view neighbours,
               const std::optional<FileStamp>& record, const std::optional<FileStamp>& page,
               const std::optional<FileStamp>& copy);

/// The time now by the clock that stamps files, in nanoseconds.
std::int64_t coarseNow();

} // namespace tervanil

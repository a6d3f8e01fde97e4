#pragma once
// The scan of a folder for SGF records and the run that turns each into a page.

#include "files/file_access.h"
#include "page/page.h"
#include "page/page_fallback.h"
#include "tervanil/conversion_run.h"
#include "tervanil/run_events.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tervanil {

/// Whether `name` ends in ".sgf", in any case.
bool hasSgfExtension(std::string_view name);

/// Name order as a case-insensitive file system lists names: ASCII letters
/// folded, ties broken by the bytes themselves.
bool listedBefore(const std::string& a, const std::string& b);

/// Converts `sourceName` of `folder` into its page in `outputFolder`: the
/// record is read in chunks, reworked and escaped on its way into the page.
/// Throws EFOpenError when the source cannot be read, EFCreateError or
/// EWriteError when the page cannot be written (an existing page then stays
/// whole), EInvalidOperation when the root node is too large to hold.
PageReport WritePage(const std::filesystem::path& folder, const std::string& sourceName,
                     const std::string& tag, const std::filesystem::path& outputFolder,
                     const ConversionOptions& options, PageAddOns* addOns = nullptr);

/// A page written to its temporary file (with the files that go with it),
/// waiting to be put in place.
struct PreparedPage {
    std::vector<AtomicFileWriter> files;
    PageReport report;
};

/// Makes the page at `index` of a run's order; called on a thread that
/// prepares pages, two at once, not in the run's order.
using PagePreparation = std::function<PreparedPage(size_t index)>;

/// Prepares `count` pages ahead on up to two threads of the run's own and
/// hands each to `take` on the calling thread, in the run's order. The first
/// failure is thrown once the pages before it are taken.
void prepareInOrder(size_t count, const PagePreparation& prepare,
                    const std::function<void(PreparedPage&)>& take);

/// Opens a record to read; throws EFOpenError when it cannot be.
RegularFileReader openSource(const std::string& sourcePath, const std::string& sourceName);

/// Streams the record `source` through the stages into its page, pushed to
/// `out`, named `sourceName` in its TITLE. The report says what was found.
PageReport streamPage(RegularFileReader& source, const std::string& sourceName,
                      const std::string& tag, const ConversionOptions& options, PageAddOns* addOns,
                      ByteSink& out);

/// `RunConversion` with the add-ons that `addOns` makes for each page
/// instead of those of `pageAddOns(folder, options, readCards)`.
void runConversionWithAddOns(const std::filesystem::path& folder,
                             const std::vector<std::string>& sources,
                             const ConversionOptions& options, RunObserver* observer,
                             const PageAddOnsFactory& addOns);

} // namespace tervanil

#pragma once
// The scan of a folder for SGF records and the run that turns each into a page.

#include "page/page.h"
#include "page/page_fallback.h"
#include "tervanil/conversion_run.h"
#include "tervanil/run_events.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tervanil {

/// Converts `sourceName` of `folder` into its page in `outputFolder`: the
/// record is read in chunks, reworked and escaped on its way into the page.
/// Throws EFOpenError when the source cannot be read, EFCreateError or
/// EWriteError when the page cannot be written (an existing page then stays
/// whole), EInvalidOperation when the root node is too large to hold.
PageReport WritePage(const std::filesystem::path& folder, const std::string& sourceName,
                     const std::string& tag, const std::filesystem::path& outputFolder,
                     const ConversionOptions& options, PageAddOns* addOns = nullptr);

/// `RunConversion` with the add-ons that `addOns` makes for each page
/// instead of those of `pageAddOns(folder, options, readCards)`.
void runConversionWithAddOns(const std::filesystem::path& folder,
                             const std::vector<std::string>& sources,
                             const ConversionOptions& options, RunObserver* observer,
                             const PageAddOnsFactory& addOns);

} // namespace tervanil

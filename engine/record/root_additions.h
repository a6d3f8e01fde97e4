#pragma once
// The properties the rework writes into a record's root node: the viewer's
// settings that the options call for and the root does not hold yet, the
// typed texts among them in the record's character set, escaped as SGF values.

#include "tervanil/options.h"

#include <string>
#include <string_view>

namespace tervanil {

/// Which of the properties the additions may add a root node holds already.
struct RootTags {
    bool go = false, cl = false, qs = false, ne = false, as = false;
};

/// The root-node properties that `options` call for, given a root header that
/// already holds those of `present`. Each begins with CR LF. The typed texts go
/// in `recordCharset` (iconv's name; empty for the system's), escaped as SGF
/// values in `options.codePage`.
std::string rootAdditions(const RootTags& present, const ConversionOptions& options,
                          std::string_view recordCharset = {});

} // namespace tervanil

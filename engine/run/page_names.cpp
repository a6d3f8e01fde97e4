#include "tervanil/conversion_run.h"
#include "tervanil/exceptions.h"

#include <algorithm>
#include <utility>

namespace tervanil {

void checkDistinctPageNames(const std::vector<std::string>& sources) {
    // Each page name with the place of its source, sorted: a clash lies
    // between neighbours, and of its sources the first listed comes first.
    std::vector<std::pair<std::string, size_t>> pages;
    pages.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        pages.emplace_back(pageName(sources[i]), i);
    std::sort(pages.begin(), pages.end());
    const auto clash =
        std::adjacent_find(pages.begin(), pages.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; });
    if (clash != pages.end())
        throw EPageNameClash(sources[clash->second], sources[std::next(clash)->second],
                             clash->first);
}

} // namespace tervanil

#pragma once
// The index's script (engine/site/tervanil-index.js), built into the program
// so that a site run can write it at the site's top.

#include <string_view>

namespace tervanil {

/// The bytes of tervanil-index.js.
std::string_view siteIndexScript();

} // namespace tervanil

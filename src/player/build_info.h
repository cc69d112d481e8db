// Facts fixed when the player is built.
#pragma once

namespace dova {

// The player's version, as its help and its web addresses name it.
constexpr const char kPlayerVersion[] = "1.5J";

// The build date, "YYYY-MM-DD": the last commit's date (or SOURCE_DATE_EPOCH),
// so the same sources always build the same player.
const char* BuildDate();

// The vendor's web site root, without a trailing '/' (CMake's DOVA_SITE_ROOT).
const char* SiteRoot();

}  // namespace dova

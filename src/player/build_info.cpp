/*
 * Returns the build date and site root, both fixed as macros when the player is built.
 */
#include "player/build_info.h"

namespace dova {

const char* BuildDate() { return DOVA_BUILD_DATE; }
const char* SiteRoot() { return DOVA_SITE_ROOT; }

}  // namespace dova

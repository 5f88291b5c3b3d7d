// What of time the site publishes, said on the home page that TILBERON
// makes and applied by the page generator: no year after this one.
#pragma once

namespace app {

inline constexpr int kLastShownYear = 1900;

}  // namespace app

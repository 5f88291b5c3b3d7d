// What the front door says of the home page TILBERON wrote, read back
// from that page.
#pragma once

#include <string>
#include <string_view>

namespace pagegen {

struct HomeDetails {
    std::string title;      // "La Page de Généalogie"
    std::string webmaster;  // first name and surname, as typed
    std::string email;
    std::string updated;  // the date of the update, as written: "22/12/2026"
};

// Empty parts for what the page does not say (a home page of one's own).
HomeDetails ReadHomeDetails(std::string_view page);

}  // namespace pagegen

// Surnames as the index files them: spellings that differ only in letter
// case, accents or a leading particle are one surname, filed under the name
// itself. The French particles (de, d', du, des, de la, de l', le, la) and
// the common foreign ones (van, von, di, da, with van der, van den,
// von der) are recognised; "de Montfort" is shown "MONTFORT (de)".
#pragma once

#include <string>
#include <string_view>

namespace pagegen {

struct SurnameParts {
    std::string particle;  // in small letters ("de", "d'"), empty when none
    std::string name;      // the rest, as written
};

SurnameParts SplitParticle(std::string_view surname);

// What groups the spellings of one surname: the name without its particle,
// in capitals without accents.
std::string SurnameGroupKey(std::string_view surname);

// "MONTFORT (de)", "MARTIN".
std::string SurnameHeading(std::string_view surname);

}  // namespace pagegen

// Who the site treats as living. A person is living unless a death, burial
// or cremation is recorded, or their birth (else baptism) year shows them
// born more than 100 years before this year. Someone without such a year
// takes an estimate from their relatives' years: a parent 20 years before
// their child, a child 20 years after their parent, a spouse the same
// year, a spouse 20 years before their marriage; the most recent estimate
// counts. Relatives with estimates of their own give theirs in turn, the
// nearest first: an estimate comes from the relatives whose years are
// known in the fewest steps, so that it does not depend on the order of
// the records.
#pragma once

#include <vector>

namespace pagegen {

struct PublicTree;

inline constexpr int kLivingYears = 100;
inline constexpr int kGenerationGap = 20;

// One flag per person of the tree, in its order; the tree's own flags are
// not read.
std::vector<bool> LivingPeople(const PublicTree& tree, int currentYear);

}  // namespace pagegen

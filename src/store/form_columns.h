// The columns that the printed form АО-1 needs beyond the original layout: the kind of each
// receipt's document (its line in the expense table reads "Кассовый чек № ... от ...") and the
// organisation's КПП, address and structural subdivision. Added to a database of any earlier
// layout at every start, each on its own, the way the other column additions are.
#pragma once

#include <array>

namespace avans::store::schema {

// The kind a receipt's document has unless it is told otherwise.
inline constexpr const char kDefaultDocumentKind[] = "Кассовый чек";

// The additions, in their order.
extern const std::array<const char*, 4> kFormColumnAdditions;

}  // namespace avans::store::schema

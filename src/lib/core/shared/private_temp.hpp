#pragma once
// The program's own temporary folder ($TEMP): private to the user (0700), below the user's cache
// folder rather than the shared system one, where other users could read the copies or plant
// files. Emptied of the last run's leftovers at start.
#include <string>

namespace tamorlink {

// Creates the folder (and missing parents, 0700) or takes the existing one: a link or anything
// else in its place is removed first, its mode set to 0700, its entries removed (links inside are
// removed, never followed). Throws std::runtime_error when the folder cannot be made private.
void prepare_private_temp(const std::string& folder);

}  // namespace tamorlink

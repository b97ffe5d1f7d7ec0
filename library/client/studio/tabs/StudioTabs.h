#pragma once

namespace tavlin {

// Registers the makers of the movie, shop, backpack and expression tab logics with the studio
// window logic's tab factory; Remove takes them out again. Called once at start.
void InstallStudioTabLogics();
void RemoveStudioTabLogics();

}  // namespace tavlin

#pragma once

namespace tavlin {

// Fills the hooks through which the session windows, the Helper and the category tree reach the
// studio window, and registers the studio's page classes. Called once at start; Remove empties
// the hooks again.
void InstallStudioWindowHooks();
void RemoveStudioWindowHooks();

}  // namespace tavlin

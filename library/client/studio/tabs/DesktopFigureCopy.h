#pragma once

#include <memory>

namespace tavlin {

class Role;

// A copy of the role of the member's own desktop figure with every animation removed, for a tab's
// preview; null (logged) without the figure's role sprite or role.
std::unique_ptr<Role> CopyDesktopRole();

}  // namespace tavlin

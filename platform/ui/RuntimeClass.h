#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Wnd.h"

// Creation of window objects by class name (views made from a name in a table).
namespace ui {

using WndFactory = std::function<std::unique_ptr<Wnd>()>;

// False when the name is empty or taken.
bool RegisterRuntimeClass(const std::string& name, WndFactory factory);
// Null for an unknown name.
std::unique_ptr<Wnd> CreateObject(const std::string& name);

}  // namespace ui

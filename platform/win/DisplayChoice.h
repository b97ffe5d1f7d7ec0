#pragma once

#include <string>

// Which display backend the environment asks for: TAVLIN_DISPLAY names it ("headless" or "x11");
// unset or empty, a set DISPLAY means x11.
namespace win {

struct DisplayChoice {
    std::string name;     // "headless" or "x11"; empty when the environment chooses none
    std::string problem;  // why none, as a line for the member
};

DisplayChoice ChooseDisplay();

}  // namespace win

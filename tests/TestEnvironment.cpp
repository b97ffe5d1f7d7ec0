// Linked into every test program: started by hand, it finds the sources and uses the headless
// display as it does under ctest, unless the environment names others.
#include <cstdlib>

namespace {

const bool gDefaults = [] {
    setenv("TAVLIN_SOURCE_DIR", TAVLIN_TEST_SOURCE_DIR, 0);
    setenv("TAVLIN_DISPLAY", "headless", 0);
    return true;
}();

}  // namespace

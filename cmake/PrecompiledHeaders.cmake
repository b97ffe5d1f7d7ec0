# Precompiled headers of the checked builds (sanitizers, fuzzing): the standard headers for every
# library, and GoogleTest with them for every test program. Each set is compiled once, by a donor
# target built with its users' flags (position-independent code for libraries, position-independent
# programs for tests) and without definitions of its own, so that every user can take it over
# (REUSE_FROM). -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
# GCC 12 loses the standard library's own warning suppressions in a precompiled header: a false
# -Warray-bounds or -Wstringop-* in char_traits.h that a build without them does not show is one of
# those; the source is then compiled without (SKIP_PRECOMPILE_HEADERS). Optimized builds show too many
# of them to use precompiled headers at all.
if(NOT (TAVLIN_SANITIZE OR TAVLIN_FUZZ))
  return()
endif()
# clang is given the header's absolute path behind -Xclang, which ccache cannot make relative to the
# source tree: every clone's build would miss the cache. Through ccache, clang builds go without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CCACHE_PROGRAM)
  return()
endif()

# WebKit's flags add -pthread (SDL2's add its macro, _REENTRANT): given to every target, they keep one
# precompiled header valid for all. With _GNU_SOURCE the C library ignores _REENTRANT.
add_compile_options(-pthread)

set(TAVLIN_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <filesystem> <fstream>
  <functional> <list> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
  <thread> <vector>)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/pch_donor.cpp CONTENT "")

add_library(tavlin_pch STATIC ${PROJECT_BINARY_DIR}/pch_donor.cpp)
target_precompile_headers(tavlin_pch PRIVATE ${TAVLIN_PCH_STD})

if(TAVLIN_TESTS)
  add_executable(tavlin_test_pch ${PROJECT_BINARY_DIR}/pch_donor.cpp)
  target_link_libraries(tavlin_test_pch PRIVATE GTest::gmock GTest::gtest_main)
  target_precompile_headers(tavlin_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h> ${TAVLIN_PCH_STD})
endif()

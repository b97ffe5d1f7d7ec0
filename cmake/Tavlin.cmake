# tavlin_add_library(<target> [EXCLUDE <regex>] [DEPS <libs>...])
#   A static library of every .cpp/.c file in the calling folder and its subfolders (but the paths
#   that match EXCLUDE).
#   Includes are written from the project root: #include "library/common/Logger.h".
function(tavlin_add_library target)
  cmake_parse_arguments(A "" "EXCLUDE" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()  # a folder whose sources have not landed yet
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(TARGET tavlin_pch)  # cmake/PrecompiledHeaders.cmake
    target_precompile_headers(${target} REUSE_FROM tavlin_pch)
    set(c_srcs ${srcs})
    list(FILTER c_srcs INCLUDE REGEX "\\.c$")
    if(c_srcs)
      set_source_files_properties(${c_srcs} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)  # C++ headers only
    endif()
  endif()
endfunction()

# tavlin_test_environment(<target>): the sources folder and the headless display by default, so
#   that a test program started by hand runs as under ctest; linked to start quickly.
function(tavlin_test_environment target)
  # CTest starts a program for each test: without relocations of a position-independent program, and
  # without the shared libraries that nothing in it uses, a start takes about half as long.
  target_link_options(${target} PRIVATE -no-pie LINKER:--as-needed)
  # One object for every program: its command line holds the sources' path.
  if(NOT TARGET tests_environment)
    add_library(tests_environment OBJECT ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp)
    target_compile_definitions(tests_environment PRIVATE TAVLIN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
  target_link_libraries(${target} PRIVATE tests_environment)
endfunction()

# tavlin_add_tests(<target> [DEPS <libs>...])
#   One GoogleTest executable of every .cpp file in the calling folder, registered with CTest.
#   Tests run with TAVLIN_SOURCE_DIR set, so fixtures are found under tests/fixtures.
function(tavlin_add_tests target)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  tavlin_test_environment(${target})
  if(TARGET tavlin_test_pch)
    target_precompile_headers(${target} REUSE_FROM tavlin_test_pch)
  endif()
  tavlin_discover_tests(${target})
endfunction()

# tavlin_discover_tests(<target> [TIMEOUT <seconds>]): each test of the program a CTest test.
#   Leaks are looked for where a program runs whole (scripts/test-programs-whole), not as each test ends.
function(tavlin_discover_tests target)
  cmake_parse_arguments(A "" "TIMEOUT" "" ${ARGN})
  set(properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  if(A_TIMEOUT)
    list(APPEND properties TIMEOUT ${A_TIMEOUT})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 300
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties}
    TEST_PREFIX "${target}.")
endfunction()

# tavlin_add_bench(<target> [DEPS <libs>...]): one Google Benchmark executable.
function(tavlin_add_bench target)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${target}*.cpp)
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${A_DEPS} benchmark::benchmark_main)
endfunction()

# tavlin_build_paths(<target> <name> <path> [<name> <path>...])
#   The paths of this build (generator expressions allowed) as `const char tavlin::build::<name>[]`,
#   defined in one generated source of <target>. A path in a compile definition would be hashed into
#   each object's key, so every object would miss the compiler cache in a clone at another folder;
#   this way only the one small object does.
function(tavlin_build_paths target)
  set(definitions "")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name path)
    string(APPEND definitions "extern const char ${name}[] = \"${path}\";\n")
  endwhile()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "namespace tavlin::build {\n${definitions}}  // namespace tavlin::build\n")
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

#pragma once

#include <gtest/gtest.h>

// The engine's contexts kept over the tests of a suite: two views that load nothing, one of the
// web host's context and one of the other, hold them, so that a test starts only its pages'
// processes and never waits for the engine's end. Defined in KeptContexts.cpp, which a test
// program that uses them builds.
namespace web {

// Whether more than one test runs in this process: only then is anything kept from test to test.
inline bool SeveralTestsRun() { return ::testing::UnitTest::GetInstance()->test_to_run_count() > 1; }

// Opens the two views unless they are open or only one test runs.
void KeepEngineContexts();
bool EngineContextsKept();
// Closes the two views and runs the engine until every one of its processes ended; false when
// they did not.
bool EndKeptContexts();
// Clears what pages left (cookies, storage) in the contexts of the open views, waiting for the
// engine's answer; false when it did not come.
bool ForgetPageData();
// After a test closed its views: runs the engine until their pages' processes ended (all but the
// `pagesLeft` of views that stay open) and the kept contexts forgot them or, when the test let the
// contexts go, until the engine ended.
bool EndTestPages(int pagesLeft = 0);

}  // namespace web

/*
 * Checks how runtime error codes become result codes, first with the code passed in, then with the
 * code taken from the calling thread's last error.
 */
#include <gtest/gtest.h>

#include <prerror.h>

#include "runtime/runtime_error.h"

TEST(RuntimeErrorMapping, EveryMappedCodeAndTheDefault) {
  struct Case {
    int32 runtime;
    uint32 result;
  } cases[] = {
      {-6000, 0x8007000E}, {-5998, 0x80470007}, {-5966, 0x80520015}, {-5958, 0x8052000E},
      {-5957, 0x8052000F}, {-5956, 0x80520010}, {-5953, 0x8052000D}, {-5952, 0x80520002},
      {-5951, 0x80520011}, {-5950, 0x80520012}, {-5949, 0x8052000C}, {-5948, 0x80520013},
      {-5947, 0x80520014}, {-5943, 0x80520008}, {-5999, 0x80004005}, {0, 0x80004005},
      {-5942, 0x80004005},
  };
  // The last three cases, -5999, 0 and -5942, have no mapping of their own and give the general
  // failure 0x80004005.
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32>(kelcore::ResultFromRuntimeError(c.runtime)), c.result) << c.runtime;
  }
}

TEST(RuntimeErrorMapping, ReadsTheCallingThreadsError) {
  PR_SetError(PR_FILE_NOT_FOUND_ERROR, 0);
  EXPECT_EQ(kelcore::ResultFromRuntimeError(), KEL_E_FILE_NOT_FOUND);
  // A second, different error shows that the latest value is read each time.
  PR_SetError(PR_DIRECTORY_NOT_EMPTY_ERROR, 0);
  EXPECT_EQ(kelcore::ResultFromRuntimeError(), KEL_E_FILE_DIR_NOT_EMPTY);
}

// The DPI a test runs at: 96 in the suite's own prefix, 144 in its copy
// for the tests that run again there (TOVEMO_TEST_DPI names it).
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include "winkit/dpi.h"

namespace testdpi {

// Fails the test when the process does not have the DPI its run was
// started for (a missing or unset copy of the prefix would test 96 twice).
inline void ExpectTheRunsDpi() {
  const char* wanted = getenv("TOVEMO_TEST_DPI");
  ASSERT_EQ(winkit::SystemDpi(), wanted && *wanted ? atoi(wanted) : 96);
}

}  // namespace testdpi

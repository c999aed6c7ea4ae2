/*
 * Checks that the runtime links and one atomic call works.
 */
#include <gtest/gtest.h>
#include "kelcore.h"
TEST(Smoke, Atomic) { int32 v = 1; EXPECT_EQ(KEL_AtomicIncrement(&v), 2); }

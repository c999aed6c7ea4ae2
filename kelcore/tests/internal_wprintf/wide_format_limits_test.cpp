// Size limits of the wide engine and its growing sink.
#include <gtest/gtest.h>

#include "wide_format_engine.h"
#include "wide_format_sinks.h"

namespace {

int32 Format(kel::WideFormatState* state, const char16* format, ...) {
  va_list args;
  va_start(args, format);
  int32 rv = kel::WideFormat(state, format, args);
  va_end(args);
  return rv;
}

struct CountingSink {
  static int32 Sink(kel::WideFormatState* state, const char16* units, uint32 count) {
    static_cast<CountingSink*>(state->m_closure)->m_units += count;
    return 0;
  }
  uint64 m_units = 0;
};

TEST(WideEngineLimits, ProducedCountNeverPassesInt32) {
  CountingSink counter;
  kel::WideFormatState state = {CountingSink::Sink, nullptr, nullptr, 0, &counter};
  int32 produced = -1;
  EXPECT_EQ(0, Format(&state, L"%2147483647d%n", 7, &produced));
  EXPECT_EQ(0x7FFFFFFF, produced);
  counter.m_units = 0;
  // One unit more would not fit the count that %n stores.
  EXPECT_EQ(-1, Format(&state, L"%2147483647dx", 7));
  EXPECT_EQ(0x7FFFFFFFu, counter.m_units);
}

TEST(WideEngineLimits, SinkFailureStopsFormatting) {
  struct Refusing {
    static int32 Sink(kel::WideFormatState* state, const char16*, uint32) {
      return ++*static_cast<int*>(state->m_closure) >= 2 ? -7 : 0;
    }
  };
  int calls = 0;
  kel::WideFormatState state = {Refusing::Sink, nullptr, nullptr, 0, &calls};
  EXPECT_EQ(-7, Format(&state, L"a%db%dc", 1, 2));
  EXPECT_EQ(2, calls);
}

TEST(WideGrowingSink, SizeThatWouldOverflowFails) {
  // Fake capacities near the limit: growing must fail instead of wrapping
  // to a small block and copying past it.
  char16 block[4] = {L'a', L'b', 0, 0};
  const char16 piece[1] = {L'x'};
  struct Case {
    uint32 capacity;
    uint32 count;
  } cases[] = {{0x7FFFFF00u, 0x7FFFFF00u}, {0xFFFFFF00u, 0x200u}};
  for (const Case& c : cases) {
    kel::WideFormatState state = {kel::GrowingBufferSink, block, block + 2, c.capacity, nullptr};
    EXPECT_EQ(-1, kel::GrowingBufferSink(&state, piece, c.count)) << std::hex << c.capacity;
    EXPECT_EQ(block, state.m_base);
    EXPECT_EQ(block + 2, state.m_cur);
    EXPECT_EQ(c.capacity, state.m_capacity);
  }
}

}  // namespace

// Size limits of the wide engine and its growing sink.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "kel/strings.h"
#include "printf/wide_format_engine.h"
#include "printf/wide_format_sinks.h"

namespace {

int32 Format(kelcore::WideFormatState* state, const char16* format, ...) {
  va_list args;
  va_start(args, format);
  int32 rv = kelcore::WideFormat(state, format, args);
  va_end(args);
  return rv;
}

struct CountingSink {
  static int32 Sink(kelcore::WideFormatState* state, const char16* units, uint32 count) {
    static_cast<CountingSink*>(state->m_closure)->m_units += count;
    return 0;
  }
  uint64 m_units = 0;
};

TEST(WideEngineLimits, ProducedCountNeverPassesInt32) {
  CountingSink counter;
  kelcore::WideFormatState state = {CountingSink::Sink, nullptr, nullptr, 0, &counter};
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
    static int32 Sink(kelcore::WideFormatState* state, const char16*, uint32) {
      return ++*static_cast<int*>(state->m_closure) >= 2 ? -7 : 0;
    }
  };
  int calls = 0;
  kelcore::WideFormatState state = {Refusing::Sink, nullptr, nullptr, 0, &calls};
  EXPECT_EQ(-7, Format(&state, L"a%db%dc", 1, 2));
  EXPECT_EQ(2, calls);
}

TEST(WideGrowingSink, GrowsByThePieceOrThirtyTwoUnits) {
  kelcore::WideFormatState state = {kelcore::GrowingBufferSink, nullptr, nullptr, 0, nullptr};
  std::wstring expected;
  struct Step {
    uint32 piece;
    uint32 capacity;
  } steps[] = {{10, 32}, {22, 32}, {1, 64}, {100, 164}, {32, 196}};
  for (const Step& step : steps) {
    std::wstring piece(step.piece, static_cast<wchar_t>(L'a' + expected.size() % 26));
    ASSERT_EQ(0, kelcore::GrowingBufferSink(&state, piece.c_str(), step.piece));
    expected += piece;
    EXPECT_EQ(step.capacity, state.m_capacity) << "after " << expected.size() << " units";
  }
  EXPECT_EQ(expected, std::wstring(state.m_base, state.m_cur));
  free(state.m_base);
}

TEST(WideGrowingSink, SizeThatWouldOverflowFails) {
  // A (pretended) capacity at which growing by the piece would need more
  // than 4 GB: the byte size must not wrap to a small block that the piece
  // is then copied into.
  char16* block = static_cast<char16*>(malloc(4 * sizeof(char16)));
  ASSERT_NE(nullptr, block);
  const uint32 capacity = 0x40000008u;
  kelcore::WideFormatState state = {kelcore::GrowingBufferSink, block, block + 2, capacity, nullptr};
  const char16 piece[1] = {L'x'};
  EXPECT_EQ(-1, kelcore::GrowingBufferSink(&state, piece, capacity));
  EXPECT_EQ(block, state.m_base);
  EXPECT_EQ(block + 2, state.m_cur);
  EXPECT_EQ(capacity, state.m_capacity);
  free(block);
}

TEST(WideContainerSink, TextThatCannotGrowFails) {
  // A text already at the container's largest length.
  char16 units[4] = {L'a', L'b', L'c', 0};
  qvWStringContainer text = {units, 0x7FFFFFF0u, 0};
  kelcore::WideFormatState state = {kelcore::WideContainerSink, nullptr, nullptr, 0, &text};
  const char16 piece[] = L"0123456789abcdef";
  EXPECT_EQ(-1, kelcore::WideContainerSink(&state, piece, 16));
  EXPECT_EQ(units, text.m_data);
  EXPECT_EQ(0x7FFFFFF0u, text.m_length);
  // A piece that starts with a zero unit is not appended at all.
  EXPECT_EQ(0, kelcore::WideContainerSink(&state, L"\0x", 2));
}

}  // namespace

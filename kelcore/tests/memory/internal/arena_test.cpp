// The arena the component and category managers keep their texts and
// records in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/arena.h"

namespace {

// Every piece is filled over its full size with the low byte of its index, and the marks are read
// back only after the last allocation, so a later piece that overlapped an earlier one shows as a
// wrong byte. The 40 rounds of 7 sizes make 280 pieces; marks repeat 256 pieces apart, but
// neighbours always differ.
TEST(Arena, PiecesAreAlignedAndDoNotOverlap) {
  kelcore::Arena arena("test");
  struct Piece {
    unsigned char* at;
    uint32 size;
  };
  std::vector<Piece> pieces;
  // Small, odd, block-sized and oversized requests, several blocks' worth.
  for (int round = 0; round < 40; ++round) {
    for (uint32 size : {1u, 3u, 8u, 13u, 200u, 8192u, 20000u}) {
      auto* p = static_cast<unsigned char*>(arena.Allocate(size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
      memset(p, static_cast<int>(pieces.size() & 0xFF), size);
      pieces.push_back({p, size});
    }
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    const unsigned char mark = static_cast<unsigned char>(i & 0xFF);
    for (uint32 b = 0; b < pieces[i].size; ++b) ASSERT_EQ(pieces[i].at[b], mark) << "piece " << i;
  }
}

TEST(Arena, CopiesTextWithItsTerminator) {
  kelcore::Arena arena("test");
  char* whole = arena.CopyText("category");
  ASSERT_NE(whole, nullptr);
  EXPECT_STREQ(whole, "category");
  char* part = arena.CopyText("contract;1", 8);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "contract");
  char* empty = arena.CopyText("ignored", 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  // The length plus one terminator byte wraps to 0 in 32 bits, so the request has to be refused
  // before anything is copied.
  EXPECT_EQ(arena.CopyText("x", 0xFFFFFFFFu), nullptr);  // no room for the terminator
}

TEST(Arena, CanBeFilledAgainAfterFreeingAll) {
  kelcore::Arena arena("test");
  // Each copy takes 25 bytes with its terminator, 75,000 in all.
  for (int i = 0; i < 3000; ++i) ASSERT_NE(arena.CopyText("some text of a few bytes"), nullptr);
  arena.FreeAll();
  std::string longText(30000, 'a');
  char* copy = arena.CopyText(longText.c_str());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy), longText);
}

}  // namespace

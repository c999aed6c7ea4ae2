// QuickSort: results for element sizes and alignments that take each swap
// form, and a bounded stack depth against an adversary that makes every
// partition as lopsided as it can.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "collections/quick_sort.h"

namespace {

// Records of `size` bytes whose every byte is the key.
int CompareFirstByte(const void* a, const void* b, void* context) {
  ++*static_cast<int*>(context);
  return int(*static_cast<const uint8*>(a)) - int(*static_cast<const uint8*>(b));
}

std::vector<uint8> Keys(const char* kind, uint32 count) {
  std::vector<uint8> keys(count);
  uint32 seed = 12345;
  for (uint32 i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (!strcmp(kind, "random")) keys[i] = uint8(seed >> 16);
    if (!strcmp(kind, "sorted")) keys[i] = uint8(i * 250 / count);
    if (!strcmp(kind, "reversed")) keys[i] = uint8(250 - i * 250 / count);
    if (!strcmp(kind, "equal")) keys[i] = 7;
    if (!strcmp(kind, "few")) keys[i] = uint8((seed >> 16) % 3);
  }
  return keys;
}

TEST(QuickSort, SortsEveryElementSizeAndAlignment) {
  const uint32 counts[] = {0, 1, 2, 6, 7, 8, 40, 41, 300};
  const char* kinds[] = {"random", "sorted", "reversed", "equal", "few"};
  const uint32 sizes[] = {1, 3, 4, 8, 12};
  for (uint32 size : sizes) {
    for (uint32 offset : {0u, 1u}) {
      for (uint32 count : counts) {
        for (const char* kind : kinds) {
          const std::vector<uint8> keys = Keys(kind, count);
          std::vector<uint8> storage(count * size + 8);
          uint8* base = storage.data() + offset;
          for (uint32 i = 0; i < count; ++i) memset(base + i * size, keys[i], size);
          int compares = 0;
          kelcore::QuickSort(base, count, size, CompareFirstByte, &compares);

          std::vector<uint8> expected = keys;
          std::sort(expected.begin(), expected.end());
          for (uint32 i = 0; i < count; ++i) {
            for (uint32 b = 0; b < size; ++b) {
              ASSERT_EQ(base[i * size + b], expected[i])
                  << "size " << size << " offset " << offset << " count " << count << " " << kind;
            }
          }
        }
      }
    }
  }
}

// The adversary of McIlroy's "A Killer Adversary for Quicksort": values are
// decided only as comparisons force them, always against the pivot, so the
// undecided rest lands on one side of every partition; mirrored, on the
// other side.
struct Adversary {
  std::vector<int> value;
  int gas;
  bool mirrored;
  int solid = 0;
  int candidate = 0;
  uintptr_t lowestStack = UINTPTR_MAX;
};

int CompareAgainstAdversary(const void* a, const void* b, void* context) {
  volatile char marker = 0;
  auto* adversary = static_cast<Adversary*>(context);
  adversary->lowestStack = std::min(adversary->lowestStack, reinterpret_cast<uintptr_t>(&marker));
  const int x = *static_cast<const int*>(a);
  const int y = *static_cast<const int*>(b);
  std::vector<int>& v = adversary->value;
  if (v[x] == adversary->gas && v[y] == adversary->gas) v[x == adversary->candidate ? x : y] = adversary->solid++;
  if (v[x] == adversary->gas) {
    adversary->candidate = x;
  } else if (v[y] == adversary->gas) {
    adversary->candidate = y;
  }
  return adversary->mirrored ? v[y] - v[x] : v[x] - v[y];
}

TEST(QuickSort, StackDepthStaysSmallOnCraftedInput) {
  const int count = 4000;
  for (bool mirrored : {false, true}) {
    Adversary adversary;
    adversary.gas = count;
    adversary.mirrored = mirrored;
    adversary.value.assign(count, count);
    std::vector<int> items(count);
    for (int i = 0; i < count; ++i) items[i] = i;
    volatile char top = 0;
    const uintptr_t start = reinterpret_cast<uintptr_t>(&top);

    kelcore::QuickSort(items.data(), count, sizeof(int), CompareAgainstAdversary, &adversary);

    for (int i = 1; i < count; ++i) {
      ASSERT_LE(CompareAgainstAdversary(&items[i - 1], &items[i], &adversary), 0) << mirrored;
    }
    // A few dozen frames at most; one frame per partition would be thousands.
    EXPECT_LT(start - adversary.lowestStack, 16u * 1024u) << mirrored;
  }
}

}  // namespace

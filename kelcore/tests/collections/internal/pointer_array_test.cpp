// PointerArray, its inline form and InterfacePointerArray.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "collections/pointer_array.h"
#include "counted_object.h"

using kelcore::InlinePointerArray;
using kelcore::InterfacePointerArray;
using kelcore::PointerArray;
using testsupport::CountedObject;

namespace {

// Elements are small integers stored as pointers.
void* P(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Gives each element as a decimal number followed by a space, so a null slot shows as "0 ".
std::string Contents(const PointerArray& array) {
  std::string text;
  for (uint32 i = 0; i < array.Count(); ++i) {
    text += std::to_string(reinterpret_cast<uintptr_t>(array.ElementAt(i)));
    text += ' ';
  }
  return text;
}

void Fill(PointerArray& array, uintptr_t count) {
  // Values start at 1, which keeps them distinct from null slots.
  for (uintptr_t i = 1; i <= count; ++i) ASSERT_TRUE(array.AppendElement(P(i)));
}

TEST(PointerArrays, GrowInPowerOfTwoBlocksThenLinearly) {
  // Capacities after each full array takes one more element.
  PointerArray array;
  std::vector<uint32> capacities;
  for (uint32 i = 0; i < 3100; ++i) {
    // A new array has count and capacity 0, so the very first append is recorded as growth too.
    if (array.Count() == array.Capacity()) {
      ASSERT_TRUE(array.AppendElement(P(i)));
      capacities.push_back(array.Capacity());
    } else {
      ASSERT_TRUE(array.AppendElement(P(i)));
    }
  }
  // From 30 to 2046 each capacity is two short of a power of two; after that it rises by 1024. The
  // 3071st append finds 3070 slots full and moves to 4094.
  EXPECT_EQ(capacities, (std::vector<uint32>{8, 16, 30, 62, 126, 254, 510, 1022, 2046, 3070, 4094}));
  EXPECT_EQ(array.ElementAt(3099), P(3099));
}

TEST(PointerArrays, SetCapacityAndCompact) {
  PointerArray array;
  Fill(array, 5);
  EXPECT_TRUE(array.SetCapacity(100));
  EXPECT_EQ(array.Capacity(), 100u);
  EXPECT_TRUE(array.SetCapacity(3));  // below the count: nothing changes
  EXPECT_EQ(array.Capacity(), 100u);
  array.Compact();
  EXPECT_EQ(array.Capacity(), 5u);
  EXPECT_EQ(Contents(array), "1 2 3 4 5 ");
  // Zero is the exception to the rule above: it drops the elements together with the storage.
  EXPECT_TRUE(array.SetCapacity(0));
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Capacity(), 0u);
}

TEST(PointerArrays, ASuppliedHeaderIsNeverShrunkBelowItsCount) {
  InlinePointerArray<4> array;
  EXPECT_EQ(array.Capacity(), 4u);
  Fill(array, 4);
  EXPECT_TRUE(array.SetCapacity(2));
  EXPECT_EQ(array.Capacity(), 4u);
  EXPECT_EQ(Contents(array), "1 2 3 4 ");
  array.Compact();  // the supplied slots cost nothing
  EXPECT_EQ(array.Capacity(), 4u);
  ASSERT_TRUE(array.AppendElement(P(5)));  // moves to a heap header
  // Growth from the 4 supplied slots adds 8. The heap header follows the same rule as before, so
  // asking for 3 slots keeps all five elements.
  EXPECT_EQ(array.Capacity(), 12u);
  EXPECT_TRUE(array.SetCapacity(3));
  EXPECT_EQ(Contents(array), "1 2 3 4 5 ");
  EXPECT_TRUE(array.SetCapacity(0));
  EXPECT_EQ(array.Count(), 0u);
}

TEST(PointerArrays, ReplaceBeyondTheCountFillsTheGapWithNulls) {
  PointerArray array;
  Fill(array, 2);
  // Index 4 in an array of two makes the count 5, with slots 2 and 3 set to null.
  EXPECT_TRUE(array.ReplaceElementAt(4, P(9)));
  EXPECT_EQ(Contents(array), "1 2 0 0 9 ");
  EXPECT_TRUE(array.ReplaceElementAt(0, P(7)));
  EXPECT_EQ(Contents(array), "7 2 0 0 9 ");
}

TEST(PointerArrays, HugeIndexesAndCountsAreRefused) {
  PointerArray array;
  Fill(array, 3);
  EXPECT_FALSE(array.ReplaceElementAt(0xFFFFFFFFu, P(9)));  // index + 1 would wrap to 0
  // The highest index would be one less than this, as an index needs index + 1 slots.
  EXPECT_FALSE(array.ReplaceElementAt(kelcore::MaxPointerSlots(), P(9)));
  EXPECT_FALSE(array.GrowBy(0xFFFFFFFFu));
  // Added to the capacity of 8, this gives 2^32, which is 0 in 32 bits. The request above would
  // give 7. Either sum would look small enough.
  EXPECT_FALSE(array.GrowBy(0xFFFFFFF8u));
  EXPECT_FALSE(array.RemoveElementsAt(1, 0xFFFFFFFFu));  // 1 + count wraps
  EXPECT_FALSE(array.RemoveElementsAt(3, 1));
  // Insertion accepts an index up to the count, here 3. Unlike ReplaceElementAt it does not fill a
  // gap.
  EXPECT_FALSE(array.InsertElementAt(4, P(9)));
  EXPECT_FALSE(array.RemoveElementAt(3));
  EXPECT_EQ(Contents(array), "1 2 3 ");
  EXPECT_EQ(array.Capacity(), 8u);
}

TEST(PointerArrays, AnArrayInsertedIntoItselfIsCopiedWhole) {
  PointerArray array;
  Fill(array, 7);  // the copy needs a larger header: the slots move
  EXPECT_TRUE(array.AppendElements(array));
  EXPECT_EQ(Contents(array), "1 2 3 4 5 6 7 1 2 3 4 5 6 7 ");
  PointerArray small;
  Fill(small, 3);
  // The source is split by its own insertion: 1 stays in front while 2 and 3 move up by three, and
  // the copy must still read 1 2 3.
  EXPECT_TRUE(small.InsertElementsAt(small, 1));
  EXPECT_EQ(Contents(small), "1 1 2 3 2 3 ");
  EXPECT_FALSE(small.InsertElementsAt(small, 7));
}

TEST(PointerArrays, RemoveElementsAtKeepsTheOrderOfTheRest) {
  PointerArray array;
  Fill(array, 6);
  // Takes out indexes 1 to 3, which hold 2, 3 and 4.
  EXPECT_TRUE(array.RemoveElementsAt(1, 3));
  EXPECT_EQ(Contents(array), "1 5 6 ");
  EXPECT_TRUE(array.RemoveElement(P(5)));
  EXPECT_FALSE(array.RemoveElement(P(5)));
  EXPECT_EQ(array.IndexOf(P(6)), 1);
  EXPECT_EQ(array.IndexOf(P(5)), -1);
}

// Closure for the ForEach callbacks: the array they may change during the walk, and the elements
// seen so far.
struct Walk {
  PointerArray* array;
  std::string seen;
};

TEST(PointerArrays, ForEachFollowsTheCurrentCount) {
  PointerArray array;
  Fill(array, 5);
  Walk walk{&array, ""};
  // Every visit removes the first element: the walk must not run past the end.
  EXPECT_TRUE(array.ForEach(
      [](void* element, void* closure) {
        auto* w = static_cast<Walk*>(closure);
        w->seen += std::to_string(reinterpret_cast<uintptr_t>(element));
        w->array->RemoveElementAt(0);
        return true;
      },
      &walk));
  // Index 0 sees 1 and removes it, index 1 of "2 3 4 5" sees 3, and index 2 of "3 4 5" sees 5. Two
  // elements are left, so index 3 ends the walk.
  EXPECT_EQ(walk.seen, "135");
  walk.seen.clear();
  array.Clear();
  Fill(array, 3);
  EXPECT_FALSE(array.ForEach(
      [](void* element, void* closure) {
        static_cast<Walk*>(closure)->seen += std::to_string(reinterpret_cast<uintptr_t>(element));
        // False stops the walk and becomes the answer of ForEach. The element that caused it has
        // already been noted.
        return element != P(2);
      },
      &walk));
  EXPECT_EQ(walk.seen, "12");
}

TEST(InterfacePointerArrays, HoldEveryElementOnce) {
  std::vector<int> destroyed;
  CountedObject* a = CountedObject::New(1, &destroyed);
  CountedObject* b = CountedObject::New(2, &destroyed);
  {
    InterfacePointerArray array;
    ASSERT_TRUE(array.AppendElement(a));
    ASSERT_TRUE(array.AppendElement(a));
    ASSERT_TRUE(array.AppendElement(nullptr));
    // One reference from New and one for each of the two slots; the null slot holds none.
    EXPECT_EQ(a->Count(), 3u);
    ASSERT_TRUE(array.ReplaceElementAt(1, b));
    EXPECT_EQ(a->Count(), 2u);
    EXPECT_EQ(b->Count(), 2u);
    ASSERT_TRUE(array.ReplaceElementAt(1, b));  // the same element again
    EXPECT_EQ(b->Count(), 2u);
    // Doubles "a b null", which adds one reference to a and one to b.
    ASSERT_TRUE(array.AppendElements(array));
    EXPECT_EQ(a->Count(), 3u);
    ASSERT_TRUE(array.RemoveElementsAt(0, 2));
    EXPECT_EQ(a->Count(), 2u);
    EXPECT_EQ(b->Count(), 2u);
    // What is left is "null a b null". ElementAt adds a reference for the caller, hence the
    // Release below.
    qvIBase* element = array.ElementAt(1);
    EXPECT_EQ(element, static_cast<qvIBase*>(a));
    element->Release();
    // From here on the array holds the last references, so nothing is destroyed before it goes.
    a->Release();
    b->Release();
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));  // released from the last to the first
}

}  // namespace

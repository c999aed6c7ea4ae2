// "@core/supports-array;1": element operations, growth, the list enumerator
// and the serialised form, through the component's interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counted_object.h"
#include "make_component.h"
#include "object_stream_fakes.h"

using testsupport::CountedObject;
using testsupport::FakeObjectInput;
using testsupport::FakeObjectOutput;
using testsupport::MakeComponent;

namespace {

// Gives each test a new array and four objects with tags 0 to 3, written 'a' to 'd' in the strings
// below. The fixture keeps one reference to each object, so a count of 1 means that the array
// holds none.
class SupportsArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    m_array = MakeComponent<qvISupportsArray>(KEL_SUPPORTS_ARRAY_CONTRACTID);
    ASSERT_TRUE(m_array);
    for (int tag = 0; tag < 4; ++tag) m_objects.push_back(CountedObject::New(tag, &m_destroyed));
  }
  void TearDown() override {
    // The array goes first, so that it drops its references while the fixture still holds its own.
    m_array.Reset();
    for (CountedObject* object : m_objects) object->Release();
  }

  // The array's elements as tags ('-' for null).
  std::string Tags(qvISupportsArray* array = nullptr) {
    if (!array) array = m_array.Get();
    uint32 count = 0;
    array->Count(&count);
    std::string tags;
    for (uint32 i = 0; i < count; ++i) {
      // ElementAt returns a reference that the caller owns. Adopt takes it over without adding
      // another, so calling Tags leaves the counts as they were.
      auto element = kelcore::InterfacePtr<qvIBase>::Adopt(array->ElementAt(i));
      tags += element ? char('a' + static_cast<CountedObject*>(element.Get())->Tag()) : '-';
    }
    return tags;
  }
  void Fill(const char* tags) {
    m_array->Clear();
    for (const char* t = tags; *t; ++t) {
      // A failed assertion here leaves Fill but not the test that called it.
      ASSERT_EQ(m_array->AppendElement(*t == '-' ? nullptr : Object(*t)), 1);
    }
  }
  // Lends the pointer without adding a reference. The tag must be one of 'a' to 'd'.
  qvIBase* Object(char tag) { return m_objects[tag - 'a']; }
  // The capacity the array writes into its serialised form.
  std::string WrittenCapacity() {
    // The capacity is the first thing Write puts out, logged as a 32-bit number such as "32:8".
    FakeObjectOutput out;
    EXPECT_EQ(m_array->Write(&out), KEL_OK);
    return out.m_log.empty() ? "" : out.m_log[0];
  }

  kelcore::InterfacePtr<qvISupportsArray> m_array;
  std::vector<CountedObject*> m_objects;
  std::vector<int> m_destroyed;
};

TEST_F(SupportsArrays, AppendAndRemoveAnswerTruthValuesAndHoldReferences) {
  qvIBase* a = Object('a');
  EXPECT_EQ(m_array->AppendElement(a), 1);
  EXPECT_EQ(m_array->AppendElement(a), 1);
  EXPECT_EQ(m_objects[0]->Count(), 3u);
  EXPECT_EQ(m_array->RemoveElement(Object('b')), 0);
  // Takes out one occurrence; the second slot still holds its reference.
  EXPECT_EQ(m_array->RemoveElement(a), 1);
  EXPECT_EQ(m_objects[0]->Count(), 2u);
  m_array.Reset();
  EXPECT_EQ(m_objects[0]->Count(), 1u);
}

TEST_F(SupportsArrays, TheNinthAppendMovesToSixteenSlotsAndTheSeventeenthToThirtyTwo) {
  // The steps add up: the capacity is checked after 8, 9, 16 and 17 appends, on both sides of each
  // move.
  const struct {
    int appends;
    const char* capacity;
  } steps[] = {{8, "32:8"}, {1, "32:16"}, {7, "32:16"}, {1, "32:32"}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.appends; ++i) ASSERT_EQ(m_array->AppendElement(Object('a')), 1);
    EXPECT_EQ(WrittenCapacity(), step.capacity);
  }
  // Seventeen slots hold the same object, and the fixture holds it once more.
  EXPECT_EQ(m_objects[0]->Count(), 18u);
}

TEST_F(SupportsArrays, CapacityChangesNeverDropElements) {
  Fill("abcdabcdab");  // 10 elements in 16 slots
  EXPECT_EQ(m_array->SetCapacity(4), 1);  // below the count: nothing changes
  EXPECT_EQ(WrittenCapacity(), "32:16");
  EXPECT_EQ(m_array->SetCapacity(100), 1);
  EXPECT_EQ(WrittenCapacity(), "32:100");
  // Ten elements do not fit the eight inline slots, so the storage shrinks to exactly ten.
  EXPECT_EQ(m_array->Compact(), KEL_OK);
  EXPECT_EQ(WrittenCapacity(), "32:10");
  EXPECT_EQ(m_array->GrowBy(0xFFFFFFFFu), 0);  // more slots than can exist
  EXPECT_EQ(WrittenCapacity(), "32:10");
  // Removes indexes 2 to 6, leaving five elements, few enough for the inline slots.
  EXPECT_EQ(m_array->RemoveElementsAt(2, 5), 1);
  EXPECT_EQ(m_array->Compact(), KEL_OK);  // back to the inline slots
  EXPECT_EQ(WrittenCapacity(), "32:8");
  EXPECT_EQ(Tags(), "abdab");
}

TEST_F(SupportsArrays, IndexQueries) {
  Fill("aba-c");
  // The starting index is itself searched. Starting at 5, the count, answers -1, and null can be
  // looked for like any other element.
  const struct {
    int32 got;
    int32 expected;
  } cases[] = {
      {m_array->IndexOf(Object('a')), 0},
      {m_array->LastIndexOf(Object('a')), 2},
      {m_array->IndexOfStartingAt(Object('a'), 1), 2},
      {m_array->IndexOfStartingAt(Object('a'), 5), -1},
      {m_array->IndexOf(nullptr), 3},
      {m_array->IndexOf(Object('d')), -1},
      {m_array->LastIndexOf(Object('d')), -1},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << i;
  // Set to 99 to show that -1 is really written. Finding nothing still answers KEL_OK, so the
  // caller must look at the index.
  int32 index = 99;
  EXPECT_EQ(m_array->GetIndexOfStartingAt(Object('b'), 2, &index), KEL_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(m_array->GetLastIndexOf(Object('c'), &index), KEL_OK);
  EXPECT_EQ(index, 4);
}

TEST_F(SupportsArrays, RemovalFormsTakeTheRightOccurrence) {
  Fill("abab");
  // The last 'a' is at index 2, so "abab" becomes "abb". The next call starts at 2 and takes the
  // second 'b', not the first.
  EXPECT_EQ(m_array->RemoveLastElement(Object('a')), 1);
  EXPECT_EQ(Tags(), "abb");
  EXPECT_EQ(m_array->RemoveElementStartingAt(Object('b'), 2), 1);
  EXPECT_EQ(Tags(), "ab");
  // The one 'a' left is at index 0, before the starting point.
  EXPECT_EQ(m_array->RemoveElementStartingAt(Object('a'), 1), 0);
  // The OrFail forms report the same refusals as KEL_E_FAIL where the plain forms answer 0.
  EXPECT_EQ(m_array->RemoveLastElementOrFail(Object('c')), KEL_E_FAIL);
  EXPECT_EQ(m_array->RemoveElementAtOrFail(2), KEL_E_FAIL);
  EXPECT_EQ(m_array->RemoveElementAtOrFail(0), KEL_OK);
  EXPECT_EQ(Tags(), "b");
  EXPECT_EQ(m_objects[0]->Count(), 1u);
}

TEST_F(SupportsArrays, MoveElement) {
  // The target is the index the element has after the move: taking 'a' out of "abcd" leaves "bcd",
  // and index 2 of that gives "bcad". Moving to the same place succeeds; an index below 0 or equal
  // to the count is refused and changes nothing.
  const struct {
    int32 from, to;
    int32 result;
    const char* after;
  } cases[] = {{0, 2, 1, "bcad"}, {3, 0, 1, "dabc"}, {1, 1, 1, "abcd"},
               {-1, 0, 0, "abcd"}, {0, 4, 0, "abcd"}, {4, 0, 0, "abcd"}};
  for (const auto& c : cases) {
    Fill("abcd");
    EXPECT_EQ(m_array->MoveElement(c.from, c.to), c.result) << c.from << "->" << c.to;
    EXPECT_EQ(Tags(), c.after) << c.from << "->" << c.to;
  }
}

TEST_F(SupportsArrays, IndexesOutsideAreRefused) {
  Fill("a-");
  qvIBase* x = Object('b');
  EXPECT_EQ(m_array->InsertElementAt(x, 3), 0);
  EXPECT_EQ(m_array->ReplaceElementAt(x, 2), 0);
  EXPECT_EQ(m_array->SetElementAt(2, x), KEL_E_FAIL);
  EXPECT_EQ(m_array->RemoveElementAt(2), 0);
  EXPECT_EQ(m_array->ElementAt(2), nullptr);
  qvIBase* element = x;
  // Past the end this form answers KEL_OK with null, while QueryElementAt fails. Its callers must
  // check the pointer.
  EXPECT_EQ(m_array->GetElementAt(2, &element), KEL_OK);
  EXPECT_EQ(element, nullptr);
  // Points to itself at first, so the null seen later was written by the failing calls.
  void* queried = &queried;
  EXPECT_EQ(m_array->QueryElementAt(2, qvIBase::kIID, &queried), KEL_E_FAIL);
  EXPECT_EQ(m_array->QueryElementAt(1, qvIBase::kIID, &queried), KEL_E_FAIL);  // null element
  EXPECT_EQ(queried, nullptr);
  EXPECT_EQ(m_array->SetElementAt(1, x), KEL_OK);
  // Index 2 equals the count and is allowed for insertion, although replacing there was refused
  // above.
  EXPECT_EQ(m_array->InsertElementAt(x, 2), 1);
  EXPECT_EQ(Tags(), "abb");
  EXPECT_EQ(m_objects[1]->Count(), 3u);
}

TEST_F(SupportsArrays, AnArrayAddedToItselfIsCopiedWhole) {
  Fill("abc");
  EXPECT_EQ(m_array->AppendElements(m_array.Get()), 1);
  EXPECT_EQ(Tags(), "abcabc");
  // The six elements go in after the first: "a", then "abcabc", then the remaining "bcabc".
  EXPECT_EQ(m_array->InsertElementsAt(m_array.Get(), 1), 1);
  EXPECT_EQ(Tags(), "aabcabcbcabc");
  // Four slots hold 'a', plus the fixture's reference.
  EXPECT_EQ(m_objects[0]->Count(), 5u);
  EXPECT_EQ(m_array->InsertElementsAt(m_array.Get(), 13), 0);
}

TEST_F(SupportsArrays, RemoveElementsAtRefusesCountsPastTheEnd) {
  Fill("abcd");
  // In 32 bits 1 + 0xFFFFFFFF is 0, so a check on the plain sum would let this through.
  EXPECT_EQ(m_array->RemoveElementsAt(1, 0xFFFFFFFFu), 0);
  EXPECT_EQ(m_array->RemoveElementsAt(1, 4), 0);
  // The start must be an existing index even when nothing is to be removed.
  EXPECT_EQ(m_array->RemoveElementsAt(4, 0), 0);
  EXPECT_EQ(Tags(), "abcd");
  EXPECT_EQ(m_array->RemoveElementsAt(1, 3), 1);
  EXPECT_EQ(Tags(), "a");
  EXPECT_EQ(m_objects[3]->Count(), 1u);
}

// Closure for Visitor. With stopAt set to 'x' the walk is not stopped, as no element has that tag;
// removeLast shortens the array during the walk.
struct Visit {
  qvISupportsArray* array;
  std::string seen;
  char stopAt;
  bool removeLast;
};

int32 __cdecl Visitor(qvIBase* element, void* closure) {
  auto* visit = static_cast<Visit*>(closure);
  const char tag = char('a' + static_cast<CountedObject*>(element)->Tag());
  visit->seen += tag;
  if (visit->removeLast) {
    uint32 count = 0;
    visit->array->Count(&count);
    // The element removed can be the one being visited. The fixture's reference keeps it alive.
    visit->array->RemoveElementAt(count - 1);
  }
  // Zero ends the walk and becomes the answer of ForEach.
  return tag == visit->stopAt ? 0 : 1;
}

TEST_F(SupportsArrays, ForEachWalksWhatIsStillThere) {
  Fill("abcd");
  Visit forward{m_array.Get(), "", 'c', false};
  EXPECT_EQ(m_array->ForEach(Visitor, &forward), 0);
  EXPECT_EQ(forward.seen, "abc");
  Visit backward{m_array.Get(), "", 'x', false};
  EXPECT_EQ(m_array->ForEachReverse(Visitor, &backward), 1);
  EXPECT_EQ(backward.seen, "dcba");
  // Each visit drops the last element: the walk meets only those left.
  Visit shrinking{m_array.Get(), "", 'x', true};
  EXPECT_EQ(m_array->ForEach(Visitor, &shrinking), 1);
  // Visiting 'a' drops 'd' and visiting 'b' drops 'c'. Two elements are left, so the walk ends
  // before index 2.
  EXPECT_EQ(shrinking.seen, "ab");
  EXPECT_EQ(Tags(), "ab");
}

TEST_F(SupportsArrays, ClearReleasesFromTheLastToTheFirst) {
  std::vector<int> destroyed;
  for (int tag = 0; tag < 3; ++tag) {
    CountedObject* object = CountedObject::New(tag, &destroyed);
    m_array->AppendElement(object);
    object->Release();  // the array holds the only reference
  }
  // Must happen inside the test: the array outlives the local vector that the objects report to.
  m_array->Clear();
  EXPECT_EQ(destroyed, (std::vector<int>{2, 1, 0}));
}

TEST_F(SupportsArrays, CloneHoldsTheSameElements) {
  Fill("ab-");
  kelcore::InterfacePtr<qvISupportsArray> copy;
  ASSERT_EQ(m_array->Clone(copy.Receive()), KEL_OK);
  EXPECT_EQ(Tags(copy.Get()), "ab-");
  EXPECT_EQ(m_array->Equals(copy.Get()), 1);
  // The fixture, the array and its copy hold one reference each, so the copy shares the objects.
  EXPECT_EQ(m_objects[0]->Count(), 3u);
  copy->ReplaceElementAt(Object('c'), 2);
  // The lengths still match here, so it is the differing element that counts. Below, the shorter
  // length decides.
  EXPECT_EQ(m_array->Equals(copy.Get()), 0);
  copy->RemoveElementAt(2);
  EXPECT_EQ(m_array->Equals(copy.Get()), 0);
}

TEST_F(SupportsArrays, TheListEnumeratorIsNotDoneWhileInside) {
  Fill("ab");
  kelcore::InterfacePtr<qvIBidirectionalEnumerator> cursor;
  ASSERT_EQ(m_array->Enumerate(cursor.Receive()), KEL_OK);
  // The answer is 1 while the cursor stands on an element and 0 once it is outside, at either end.
  // Read as a truth value it would mean the opposite.
  EXPECT_EQ(cursor->IsDone(), 1);
  kelcore::InterfacePtr<qvIBase> item;
  ASSERT_EQ(cursor->CurrentItem(item.Receive()), KEL_OK);
  EXPECT_EQ(item.Get(), Object('a'));
  EXPECT_EQ(cursor->Last(), KEL_OK);
  // Next fails at the last element but still moves the cursor past it, which is why the first Prev
  // below returns to the last element.
  EXPECT_EQ(cursor->Next(), KEL_E_FAIL);
  EXPECT_EQ(cursor->IsDone(), 0);
  EXPECT_EQ(cursor->CurrentItem(item.Receive()), KEL_E_FAIL);
  EXPECT_EQ(item.Get(), nullptr);
  EXPECT_EQ(cursor->Prev(), KEL_OK);  // back at the last element
  EXPECT_EQ(cursor->Prev(), KEL_OK);
  EXPECT_EQ(cursor->Prev(), KEL_E_FAIL);  // before the first
  EXPECT_EQ(cursor->IsDone(), 0);
  // The failed Prev had moved the cursor in front of the first element, so one step forward
  // reaches 'a'.
  EXPECT_EQ(cursor->Next(), KEL_OK);
  ASSERT_EQ(cursor->CurrentItem(item.Receive()), KEL_OK);
  EXPECT_EQ(item.Get(), Object('a'));
  // It reads the array as it is now.
  m_array->Clear();
  EXPECT_EQ(cursor->IsDone(), 0);
  // An empty array has no first element to stand on.
  EXPECT_EQ(cursor->First(), KEL_E_FAIL);
  kelcore::InterfacePtr<qvIListEnumerator> list;
  EXPECT_EQ(cursor->QueryInterface(qvIListEnumerator::kIID, list.ReceiveVoid()), KEL_OK);
}

// The slots as a caller compiled elsewhere sees them: the three of qvIBase,
// then the 35 operations in their listed order; the two RemoveElement forms
// are the 8th and the 34th.
TEST_F(SupportsArrays, SlotsFollowTheListedOrder) {
  // The object is passed as an ordinary first argument, so a method slot can be called through a
  // plain function pointer.
  typedef qvresult(__stdcall * CountSlot)(qvISupportsArray*, uint32*);
  typedef int32(__stdcall * RemoveSlot)(qvISupportsArray*, qvIBase*);
  typedef int32(__stdcall * RemoveFromSlot)(qvISupportsArray*, qvIBase*, uint32);
  typedef int32(__stdcall * GrowSlot)(qvISupportsArray*, uint32);
  // The object starts with the pointer to its table of methods.
  void** slots = *reinterpret_cast<void***>(m_array.Get());
  // Operations count from 1 and follow the three slots of qvIBase, so operation 3 is at index 5.
  auto slot = [slots](int operation) { return slots[2 + operation]; };
  Fill("aba");
  uint32 count = 0;
  EXPECT_EQ(reinterpret_cast<CountSlot>(slot(3))(m_array.Get(), &count), KEL_OK);
  EXPECT_EQ(count, 3u);
  // Searching from index 1 skips the first 'a' and removes the one at index 2.
  EXPECT_EQ(reinterpret_cast<RemoveFromSlot>(slot(34))(m_array.Get(), Object('a'), 1), 1);
  EXPECT_EQ(Tags(), "ab");
  EXPECT_EQ(reinterpret_cast<RemoveSlot>(slot(8))(m_array.Get(), Object('a')), 1);
  EXPECT_EQ(Tags(), "b");
  EXPECT_EQ(reinterpret_cast<GrowSlot>(slot(35))(m_array.Get(), 100), 1);
  // The growth is not met exactly but ends on a power of two.
  EXPECT_EQ(WrittenCapacity(), "32:128");
}

TEST_F(SupportsArrays, WriteGivesCapacityCountAndTheElements) {
  Fill("ab");
  FakeObjectOutput out;
  ASSERT_EQ(m_array->Write(&out), KEL_OK);
  // Read takes the capacity and the count in this same order.
  EXPECT_EQ(out.m_log, (std::vector<std::string>{"32:8", "32:2", "object", "object"}));
  EXPECT_EQ(out.m_objects, (std::vector<qvIBase*>{Object('a'), Object('b')}));
}

TEST_F(SupportsArrays, ReadTakesTheElementsUpToTheCapacity) {
  // A capacity of 2 still gives the eight inline slots, so all three elements fit. A capacity of
  // 10 is kept as it is and cuts the twelve elements offered down to ten.
  const struct {
    uint32 capacity, count;
    int offered;
    const char* tags;
    const char* capacityAfter;
  } cases[] = {{2, 3, 3, "abc", "32:8"}, {10, 12, 12, "abcdabcdab", "32:10"}};
  for (const auto& c : cases) {
    FakeObjectInput in;
    in.m_words = {c.capacity, c.count};
    for (int i = 0; i < c.offered; ++i) {
      // Each object offered to the input carries a reference of its own.
      m_objects[i % 4]->AddRef();
      in.m_objects.push_back(m_objects[i % 4]);
    }
    ASSERT_EQ(m_array->Read(&in), KEL_OK) << c.capacity;
    EXPECT_EQ(Tags(), c.tags);
    EXPECT_EQ(WrittenCapacity(), c.capacityAfter);
  }
}

TEST_F(SupportsArrays, AReadThatFailsLeavesAnEmptyConsistentArray) {
  Fill("ab");
  // A capacity whose storage size wraps 32 bits on the product target, and
  // a stream that runs out of objects after the second.
  const struct {
    uint32 capacity, count;
  } cases[] = {{0x40000001u, 0x40000001u}, {0xFFFFFFFFu, 3}, {4, 3}};
  // With 4-byte pointers, 0x40000001 slots take 0x100000004 bytes, which wraps to 4. In the last
  // case the capacity is fine but only two of the three objects arrive.
  for (const auto& c : cases) {
    FakeObjectInput in;
    in.m_words = {c.capacity, c.count};
    for (int i = 0; i < 2; ++i) {
      m_objects[3]->AddRef();
      in.m_objects.push_back(m_objects[3]);
    }
    EXPECT_LT(m_array->Read(&in), 0) << c.capacity;
    // The two objects already read must go as well, so no partial result stays behind.
    EXPECT_EQ(Tags(), "") << c.capacity;
    EXPECT_EQ(m_objects[0]->Count(), 1u);  // the old elements were released
    // Appending shows that count, capacity and storage still agree after the failure.
    EXPECT_EQ(m_array->AppendElement(Object('c')), 1);
    EXPECT_EQ(Tags(), "c");
    m_array->Clear();
  }
  EXPECT_EQ(m_objects[3]->Count(), 1u);  // nothing read is kept
}

}  // namespace

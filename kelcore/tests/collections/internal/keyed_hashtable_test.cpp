// Hashtable with its text and interface keys, the owning and interface
// forms, and the lock of a thread-safe table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "collections/keyed_hashtable.h"
#include "counted_object.h"
#include "object_stream_fakes.h"
#include "runtime/test_support.h"

using kelcore::HashKey;
using kelcore::Hashtable;
using kelcore::InterfaceHashtable;
using kelcore::InterfaceKey;
using kelcore::OwningHashtable;
using kelcore::TextKey;
using testsupport::CountedObject;
using testsupport::FakeObjectOutput;

namespace {

// Small integers serve as values because the table does not look behind the pointer. Tests store
// non-zero ones, since null is the answer for "no value".
void* V(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Finds the text pointer held by the first key the walk meets, or null for an empty table. The
// text belongs to the table's key and lasts no longer than that key.
const char* StoredText(Hashtable& table) {
  const char* text = nullptr;
  table.Enumerate(
      [](const HashKey* key, void*, void* closure) {
        *static_cast<const char**>(closure) = static_cast<const TextKey*>(key)->Text();
        // Zero ends the walk after this first entry.
        return int32(0);
      },
      &text);
  return text;
}

TEST(Hashtables, PutKeepsTheFirstKeyAndAnswersThePreviousValue) {
  Hashtable table;
  // A local buffer with its own address, so a table that merely kept the caller's pointer would be
  // caught below.
  char name[] = "alpha";
  TextKey key(name);
  EXPECT_EQ(table.Put(&key, V(1)), nullptr);
  const char* stored = StoredText(table);
  EXPECT_NE(stored, name);  // a mode-1 key is copied into the table
  EXPECT_STREQ(stored, "alpha");
  TextKey again("alpha");
  EXPECT_EQ(table.Put(&again, V(2)), V(1));
  // Putting an equal key swaps the value alone. The unchanged address shows that the key stored
  // first stays in place.
  EXPECT_EQ(StoredText(table), stored);
  EXPECT_EQ(table.Get(&key), V(2));
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.Remove(&again), V(2));
  EXPECT_EQ(table.Get(&key), nullptr);
  EXPECT_EQ(table.Remove(&key), nullptr);
  EXPECT_EQ(table.Count(), 0u);
}

TEST(TextKeys, HashCompareAndClone) {
  // Three letters are too short for the h >> 28 term to count: 0x61 becomes 0x672 with 'b' and
  // 0x6743 with 'c', so the expected value leaves that term out.
  TextKey abc("abc");
  // h = (h >> 28) ^ (h << 4) ^ unit
  EXPECT_EQ(abc.HashCode(), ((uint32('a') << 4 ^ 'b') << 4) ^ 'c');
  // The length cuts the text to "abc". Equal keys must also hash alike, or a lookup would miss the
  // entry.
  TextKey prefix("abcdef", 3);
  EXPECT_TRUE(abc.Equals(&prefix));
  EXPECT_EQ(prefix.HashCode(), abc.HashCode());
  TextKey longer("abcd");
  EXPECT_FALSE(abc.Equals(&longer));
  // A key of another kind must compare unequal and must not be read as if it held text.
  InterfaceKey other(nullptr);
  EXPECT_FALSE(abc.Equals(&other));

  const char* text = "shared";
  const struct {
    int32 mode;
    bool copies;
  } modes[] = {{TextKey::kRefer, false}, {TextKey::kReferCloneCopies, true}};
  // A clone made under kRefer shares the caller's text, which therefore has to outlive it. Under
  // the other mode the key refers to the text but its clone owns a copy.
  for (const auto& m : modes) {
    TextKey key(text, -1, m.mode);
    HashKey* clone = key.Clone();
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<TextKey*>(clone);
    EXPECT_EQ(copy->Text() != text, m.copies) << m.mode;
    EXPECT_TRUE(copy->Equals(&key));
    delete clone;
  }
}

TEST(HashKeys, WriteThemselves) {
  FakeObjectOutput out;
  TextKey text("name", 2);
  EXPECT_EQ(text.Write(&out), KEL_OK);
  CountedObject* object = CountedObject::New();
  {
    InterfaceKey full(object);
    InterfaceKey empty(nullptr);
    // One reference from New and one held by the key. The inner scope ends both keys before the
    // count is checked again.
    EXPECT_EQ(object->Count(), 2u);
    EXPECT_EQ(full.Write(&out), KEL_OK);
    EXPECT_EQ(empty.Write(&out), KEL_OK);
  }
  // An interface key writes a flag first and the object only if there is one, so the null key
  // leaves just "bool:0". The text key writes its two counted letters.
  EXPECT_EQ(out.m_log, (std::vector<std::string>{"text:na", "bool:1", "object", "bool:0"}));
  EXPECT_EQ(out.m_objects, (std::vector<qvIBase*>{object}));
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

TEST(Hashtables, EnumerationAnswersStopNextAndRemove) {
  Hashtable table;
  for (const char* name : {"a", "b", "c", "d"}) {
    TextKey key(name);
    table.Put(&key, V(1));
  }
  int visits = 0;
  // The callback's answer steers the walk: 0 stops, 1 goes on, 2 removes the entry. Here the
  // second visit answers 0, so two of the four entries are seen and none is lost.
  table.Enumerate([](const HashKey*, void*, void* closure) { return int32(++*static_cast<int*>(closure) == 2 ? 0 : 1); },
                  &visits);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(table.Count(), 4u);
  // Removing the entry just visited must not cut the walk short: all four go in one pass.
  table.Enumerate([](const HashKey*, void*, void*) { return int32(2); }, nullptr);
  EXPECT_EQ(table.Count(), 0u);
  TextKey a("a");
  EXPECT_EQ(table.Get(&a), nullptr);
  // A table emptied by a walk must still take new entries.
  EXPECT_EQ(table.Put(&a, V(5)), nullptr);
  EXPECT_EQ(table.Get(&a), V(5));
}

TEST(Hashtables, ResetStopsWhereTheDestroyFunctionSaysSo) {
  Hashtable table;
  for (const char* name : {"a", "b", "c"}) {
    TextKey key(name);
    table.Put(&key, V(1));
  }
  int calls = 0;
  // True means go on and false means stop. The second call answers false and its entry stays, so
  // two calls take the count from 3 to 2.
  table.Reset([](const HashKey*, void*, void* closure) { return ++*static_cast<int*>(closure) < 2; }, &calls);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(table.Count(), 2u);
  // Without a function every entry is simply dropped.
  table.Reset(nullptr, nullptr);
  EXPECT_EQ(table.Count(), 0u);
}

TEST(OwningHashtables, DestroyEveryEntryWithTheirFunction) {
  // Declared outside the scope because the table's destructor still writes to it. A multiset
  // ignores the hash order but would show an entry destroyed twice.
  std::multiset<std::string> destroyed;
  {
    OwningHashtable table(
        [](const HashKey* key, void* value, void* closure) {
          static_cast<std::multiset<std::string>*>(closure)->insert(
              std::string(static_cast<const TextKey*>(key)->Text()) + "=" + static_cast<const char*>(value));
          return true;
        },
        &destroyed);
    TextKey x("x"), y("y");
    table.Put(&x, const_cast<char*>("1"));
    table.Put(&y, const_cast<char*>("2"));
  }
  EXPECT_EQ(destroyed, (std::multiset<std::string>{"x=1", "y=2"}));
}

TEST(InterfaceHashtables, HoldTheirValues) {
  CountedObject* first = CountedObject::New();
  CountedObject* second = CountedObject::New();
  {
    InterfaceHashtable table;
    TextKey key("k");
    // Put tells here whether an earlier value was replaced; it does not hand that value back.
    EXPECT_FALSE(table.Put(&key, first));
    EXPECT_EQ(first->Count(), 2u);
    EXPECT_TRUE(table.Put(&key, second));
    EXPECT_EQ(first->Count(), 1u);
    qvIBase* got = table.Get(&key);
    EXPECT_EQ(got, static_cast<qvIBase*>(second));
    // New, the table and Get account for one reference each, so the caller must release what Get
    // returns.
    EXPECT_EQ(second->Count(), 3u);
    got->Release();
    EXPECT_TRUE(table.Remove(&key));
    EXPECT_FALSE(table.Remove(&key));
    EXPECT_EQ(second->Count(), 1u);
    TextKey other("other");
    table.Put(&other, first);
  }
  EXPECT_EQ(first->Count(), 1u);  // released with the table
  first->Release();
  second->Release();
}

TEST(Hashtables, AWalkMayReadButNotChangeItsTable) {
  Hashtable table(16, true);
  TextKey a("a");
  table.Put(&a, V(1));
  struct Probe {
    Hashtable* table;
    void* got;
    void* put;
    void* removed;
  } probe{&table, nullptr, V(9), V(9)};
  // Put and Remove start at V(9), which is not stored anywhere, so the nulls found later were
  // written by the calls.
  table.Enumerate(
      [](const HashKey*, void*, void* closure) {
        auto* p = static_cast<Probe*>(closure);
        TextKey a("a"), b("b");
        p->got = p->table->Get(&a);  // the lock is re-entrant
        // Changes are refused during a walk. Null is also what Put answers for a new key, so the
        // count afterwards is what proves the refusal.
        p->put = p->table->Put(&b, V(2));
        p->removed = p->table->Remove(&a);
        return int32(1);
      },
      &probe);
  EXPECT_EQ(probe.got, V(1));
  EXPECT_EQ(probe.put, nullptr);
  EXPECT_EQ(probe.removed, nullptr);
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.Get(&a), V(1));
}

TEST(Hashtables, AThreadSafeTableKeepsOtherThreadsOutOfAWalk) {
  Hashtable table(16, true);
  TextKey a("a");
  table.Put(&a, V(1));
  struct Shared {
    Hashtable* table;
    int32 walking = 0;
    int32 putDone = 0;
    int32 putDuringWalk = 0;
  } shared;
  shared.table = &table;
  TestThread writer([&shared] {
    // Waits until the walk is under way. On a timeout it leaves without putting, and the putDone
    // check then fails instead of the test hanging.
    if (!WaitUntil([&shared] { return AtomicRead(&shared.walking) != 0; })) return;
    TextKey b("b");
    shared.table->Put(&b, V(2));
    KEL_AtomicSet(&shared.putDone, 1);
  });
  ASSERT_TRUE(writer.Started());
  table.Enumerate(
      [](const HashKey*, void*, void* closure) {
        auto* s = static_cast<Shared*>(closure);
        KEL_AtomicSet(&s->walking, 1);
        // Long enough for the writer to get in if nothing kept it out.
        WaitUntil([s] { return AtomicRead(&s->putDone) != 0; }, 300);
        // Sampled while the walk still holds the lock; putDone itself is expected to become 1
        // afterwards.
        KEL_AtomicSet(&s->putDuringWalk, AtomicRead(&s->putDone));
        return int32(1);
      },
      &shared);
  // The writer can finish only after the walk, and must have finished before shared is read or
  // goes out of scope.
  writer.Join();
  EXPECT_EQ(shared.putDuringWalk, 0);
  EXPECT_EQ(shared.putDone, 1);
  TextKey b("b");
  EXPECT_EQ(table.Get(&b), V(2));
}

}  // namespace

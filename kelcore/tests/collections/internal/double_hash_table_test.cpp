/*
 * Drives the double-hashing table through its C interface and checks its answers along with its
 * counters, capacity and stored key hashes. Test callbacks reach a Context through the table's
 * user data, which lets a test force collisions, refuse an allocation or an entry's
 * initialisation, and count calls. The fixture finishes a table that is still open and then
 * requires as many frees as allocations. Growth, shrinking and in-place rehashing are told apart
 * by the capacity and m_generation, and enumeration runs through a visitor whose decisions come
 * from a Visit.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdlib.h>
#include <vector>

#include "collections/double_hash_table.h"

namespace {

struct TestEntry {
  // The header has to be the first member, because AsEntry casts a header pointer to the whole
  // entry.
  qvHashEntryHdr m_hdr;
  uint32 m_key;
  uint32 m_value;
};

// Behaviour of the user operations, reached through the table's user data.
struct Context {
  bool m_constantHash = false;         // every key hashes to m_hash
  uint32 m_hash = 0x1234;
  std::map<uint32, uint32> m_hashOf;   // explicit user hash of a key
  bool m_failAlloc = false;
  bool m_failInit = false;
  uint32 m_failInitKey = 0;
  int m_allocs = 0;
  int m_frees = 0;
  int m_clears = 0;
  int m_finalizes = 0;
  uint32 m_lastAllocBytes = 0;
};

Context* Ctx(qvHashTable* table) { return static_cast<Context*>(table->m_data); }
uint32 KeyOf(const void* key) { return *static_cast<const uint32*>(key); }
TestEntry* AsEntry(qvHashEntryHdr* hdr) { return reinterpret_cast<TestEntry*>(hdr); }

// The size is noted even when the request is refused. malloc leaves the block's contents
// undefined, so the zero bytes a test checks must come from the table's own clearing.
void* TestAlloc(qvHashTable* table, uint32 bytes) {
  Context* ctx = Ctx(table);
  ctx->m_lastAllocBytes = bytes;
  if (ctx->m_failAlloc) return nullptr;
  ctx->m_allocs++;
  return malloc(bytes);
}

void TestFree(qvHashTable* table, void* block) {
  Ctx(table)->m_frees++;
  free(block);
}

const void* TestGetKey(qvHashTable*, qvHashEntryHdr* entry) { return &AsEntry(entry)->m_key; }

// An explicit hash in m_hashOf wins over the constant one. Without either, the key is its own user
// hash, which the table then multiplies.
uint32 TestHashKey(qvHashTable* table, const void* key) {
  Context* ctx = Ctx(table);
  auto it = ctx->m_hashOf.find(KeyOf(key));
  if (it != ctx->m_hashOf.end()) return it->second;
  return ctx->m_constantHash ? ctx->m_hash : KeyOf(key);
}

bool TestMatch(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  return reinterpret_cast<const TestEntry*>(entry)->m_key == KeyOf(key);
}

void TestClear(qvHashTable* table, qvHashEntryHdr* entry) {
  Ctx(table)->m_clears++;
  qvHashStockClear(table, entry);
}

void TestFinalize(qvHashTable* table) { Ctx(table)->m_finalizes++; }

// Writes key and value before it reports failure, so a refused Add leaves something the table has
// to wipe. 0xABCD marks a value set here rather than by a test.
bool TestInit(qvHashTable* table, qvHashEntryHdr* hdr, const void* key) {
  TestEntry* entry = AsEntry(hdr);
  entry->m_key = KeyOf(key);
  entry->m_value = 0xABCD;
  Context* ctx = Ctx(table);
  return !(ctx->m_failInit && ctx->m_failInitKey == KeyOf(key));
}

const qvHashTableOps kTestOps = {TestAlloc, TestFree,  TestGetKey,   TestHashKey, TestMatch,
                                 qvHashStockMove, TestClear, TestFinalize, TestInit};

// Inverse of the multiplier modulo 2^32 (Newton's iteration).
uint32 GoldenInverse() {
  const uint32 a = 0x9E3779B9u;
  // An odd number is its own inverse modulo 8, so the start has 3 correct bits. Each round doubles
  // them (6, 12, 24, 48), which covers 32 bits after four rounds; unsigned wraparound supplies the
  // modulus.
  uint32 x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

class HashTableTest : public testing::Test {
 protected:
  void TearDown() override {
    // Finish has to come before the comparison, since it frees the current entry store. A test
    // that calls Finish itself resets m_initialised to prevent a second call.
    if (m_initialised) qvHashTableFinish(&m_table);
    EXPECT_EQ(m_ctx.m_allocs, m_ctx.m_frees);
  }

  void Init(uint32 capacity) {
    ASSERT_TRUE(qvHashTableInit(&m_table, &kTestOps, &m_ctx, sizeof(TestEntry), capacity));
    m_initialised = true;
  }

  // Answers null if the table refuses the key. The pointer leads into the entry store, so a later
  // call that changes the storage makes it stale.
  TestEntry* Add(uint32 key) { return AsEntry(qvHashTableOperate(&m_table, &key, qvHashAdd)); }
  TestEntry* Lookup(uint32 key) {
    return AsEntry(qvHashTableOperate(&m_table, &key, qvHashLookup));
  }
  // A lookup that misses answers an entry that is not live, rather than null, so liveness has to
  // be tested before the key means anything.
  bool Has(uint32 key) {
    TestEntry* entry = Lookup(key);
    return qvHashEntryIsLive(&entry->m_hdr) && entry->m_key == key;
  }
  void Remove(uint32 key) { EXPECT_EQ(qvHashTableOperate(&m_table, &key, qvHashRemove), nullptr); }
  uint32 Capacity() const { return qvHashTableCapacity(&m_table); }

  Context m_ctx;
  qvHashTable m_table = {};
  bool m_initialised = false;
};

// Requests are rounded up to a power of two with 16 as the floor, so 17 gives 32. 2^23 is the
// largest accepted: one more would round to 2^24 and is refused before any allocation.
TEST(HashTableInit, RoundsCapacityAndRefusesTheLimit) {
  struct Case {
    uint32 requested;
    uint32 expected;  // 0: Init fails
    uint32 entrySize;
  };
  const Case cases[] = {
      {0, 16, sizeof(TestEntry)},
      {1, 16, sizeof(TestEntry)},
      {16, 16, sizeof(TestEntry)},
      {17, 32, sizeof(TestEntry)},
      {1000, 1024, sizeof(TestEntry)},
      {1u << 23, 1u << 23, sizeof(qvHashEntryHdr)},
      {(1u << 23) + 1, 0, sizeof(qvHashEntryHdr)},
      {1u << 24, 0, sizeof(qvHashEntryHdr)},
      {0xFFFFFFFFu, 0, sizeof(qvHashEntryHdr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Context ctx;
    qvHashTable table;
    const bool ok = qvHashTableInit(&table, &kTestOps, &ctx, c.entrySize, c.requested);
    if (c.expected == 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(ctx.m_allocs, 0);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(qvHashTableCapacity(&table), c.expected);
    // A capacity of 16 means a shift of 28, which leaves the top 4 bits of the hash as the first
    // slot.
    EXPECT_EQ(1u << (32 - table.m_hashShift), c.expected);
    // Load limits are kept in 256ths: 192 is 0.75 and 64 is 0.25.
    EXPECT_EQ(table.m_maxAlphaFrac, 192);
    EXPECT_EQ(table.m_minAlphaFrac, 64);
    EXPECT_EQ(table.m_entrySize, c.entrySize);
    EXPECT_EQ(table.m_entryCount, 0u);
    EXPECT_EQ(table.m_removedCount, 0u);
    EXPECT_EQ(table.m_generation, 0u);
    EXPECT_EQ(table.m_data, &ctx);
    EXPECT_EQ(ctx.m_lastAllocBytes, c.expected * c.entrySize);
    if (c.expected <= 1024) {
      for (uint32 i = 0; i < c.expected * c.entrySize; ++i) ASSERT_EQ(table.m_entryStore[i], 0);
    }
    qvHashTableFinish(&table);
    EXPECT_EQ(ctx.m_frees, 1);
  }
}

TEST(HashTableInit, RefusesBadEntrySizesAndFailedAllocation) {
  Context ctx;
  qvHashTable table;
  EXPECT_FALSE(qvHashTableInit(&table, &kTestOps, &ctx, 2, 16));
  // 16 x 2^28 bytes does not fit 32 bits: refused before anything is allocated.
  EXPECT_FALSE(qvHashTableInit(&table, &kTestOps, &ctx, 0x10000000u, 16));
  EXPECT_EQ(ctx.m_allocs, 0);
  ctx.m_failAlloc = true;
  EXPECT_FALSE(qvHashTableInit(&table, &kTestOps, &ctx, sizeof(TestEntry), 16));
}

// 12 of 16 entries is the 0.75 limit. It is checked before a key is added, so twelve keys fit and
// the thirteenth doubles the table first.
TEST_F(HashTableTest, GrowsBeforeTheThirteenthKeyOfASixteenTable) {
  Init(16);
  for (uint32 key = 1; key <= 12; ++key) ASSERT_NE(Add(key), nullptr);
  EXPECT_EQ(Capacity(), 16u);
  EXPECT_EQ(m_table.m_generation, 0u);

  TestEntry* entry = Add(13);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_key, 13u);
  EXPECT_EQ(Capacity(), 32u);
  EXPECT_EQ(m_table.m_generation, 1u);
  EXPECT_EQ(m_table.m_entryCount, 13u);
  for (uint32 key = 1; key <= 13; ++key) EXPECT_TRUE(Has(key)) << key;
  EXPECT_FALSE(Has(14));
}

TEST_F(HashTableTest, AddingAnExistingKeyReturnsItsEntry) {
  Init(16);
  TestEntry* first = Add(5);
  first->m_value = 77;
  TestEntry* again = Add(5);
  EXPECT_EQ(again, first);
  // Still 77, not 0xABCD: the initialiser does not run again for a key already present.
  EXPECT_EQ(again->m_value, 77u);
  EXPECT_EQ(m_table.m_entryCount, 1u);
}

TEST_F(HashTableTest, RehashesInPlaceWhenAQuarterAreTombstones) {
  m_ctx.m_constantHash = true;  // one probe chain: every earlier entry gets the collision flag
  Init(16);
  for (uint32 key = 1; key <= 12; ++key) ASSERT_NE(Add(key), nullptr);
  for (uint32 key = 1; key <= 4; ++key) Remove(key);
  EXPECT_EQ(m_table.m_removedCount, 4u);

  // 8 live entries and 4 tombstones reach the limit of 12. Since 4 is a quarter of 16, the table
  // is rebuilt at the same size, which drops the tombstones and leaves 8 + 1 live.
  ASSERT_NE(Add(13), nullptr);
  EXPECT_EQ(Capacity(), 16u);
  EXPECT_EQ(m_table.m_generation, 1u);
  EXPECT_EQ(m_table.m_removedCount, 0u);
  EXPECT_EQ(m_table.m_entryCount, 9u);
  for (uint32 key = 5; key <= 13; ++key) EXPECT_TRUE(Has(key)) << key;
  for (uint32 key = 1; key <= 4; ++key) EXPECT_FALSE(Has(key)) << key;
}

TEST_F(HashTableTest, WithoutNewStorageAddsUntilOneFreeEntryRemains) {
  Init(16);
  // Set after Init, so only growth fails. From key 13 on the table is due to double, cannot, and
  // fills its old storage instead.
  m_ctx.m_failAlloc = true;
  for (uint32 key = 1; key <= 15; ++key) ASSERT_NE(Add(key), nullptr) << key;
  EXPECT_EQ(Add(16), nullptr);
  EXPECT_EQ(Capacity(), 16u);
  EXPECT_EQ(m_table.m_generation, 0u);
  EXPECT_EQ(m_table.m_entryCount, 15u);
  for (uint32 key = 1; key <= 15; ++key) EXPECT_TRUE(Has(key)) << key;
  EXPECT_FALSE(Has(16));  // the probe still ends on the last free entry
}

TEST_F(HashTableTest, RemovingEverythingShrinksStepByStepDownToSixteen) {
  Init(64);
  for (uint32 key = 1; key <= 40; ++key) ASSERT_NE(Add(key), nullptr);
  ASSERT_EQ(Capacity(), 64u);

  std::vector<std::pair<uint32, uint32>> shrinks;  // (live count, new capacity)
  uint32 capacity = Capacity();
  for (uint32 key = 1; key <= 40; ++key) {
    Remove(key);
    if (Capacity() != capacity) {
      capacity = Capacity();
      shrinks.push_back({m_table.m_entryCount, capacity});
    }
    ASSERT_GE(capacity, 16u);
    for (uint32 other = key + 1; other <= 40; ++other) ASSERT_TRUE(Has(other)) << other;
  }
  // A shrink comes when the live count falls to a quarter: 16 of 64 halves to 32, 8 of 32 to 16.
  // At 4 of 16 nothing follows, as 16 is the minimum.
  const std::vector<std::pair<uint32, uint32>> expected = {{16, 32}, {8, 16}};
  EXPECT_EQ(shrinks, expected);
  EXPECT_EQ(m_table.m_entryCount, 0u);
  EXPECT_EQ(m_table.m_generation, 2u);
}

TEST_F(HashTableTest, KeyHashAvoidsTheReservedValues) {
  // A user hash of n times the inverse has the product n, so the cases below can choose the
  // product directly.
  const uint32 inverse = GoldenInverse();
  ASSERT_EQ(inverse * 0x9E3779B9u, 1u);
  struct Case {
    uint32 userHash;
    uint32 keyHash;
  };
  // Key hashes 0 and 1 mark free and removed entries, so products 0 and 1 have 2 subtracted: 0 - 2
  // wraps to 0xFFFFFFFE, and 1 - 2 gives 0xFFFFFFFF, whose bit 0 is then cleared.
  const Case cases[] = {
      {0, 0xFFFFFFFEu},            // product 0
      {inverse, 0xFFFFFFFEu},      // product 1
      {2 * inverse, 2},            // product 2 is a valid key hash
      {3 * inverse, 2},            // bit 0 is the collision flag's
      {1, 0x9E3779B8u},
  };
  Init(16);
  uint32 key = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userHash);
    m_ctx.m_hashOf[key] = c.userHash;
    TestEntry* entry = Add(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_hdr.m_keyHash & ~qvHashCollisionFlag, c.keyHash);
    EXPECT_TRUE(Has(key));
    ++key;
  }
  // The first two cases share a key hash, as do the next two, so these lookups need the match
  // callback to tell them apart.
  for (uint32 k = 100; k < key; ++k) EXPECT_TRUE(Has(k)) << k;
}

TEST_F(HashTableTest, CollidingKeysFollowTheDoubleHashProbe) {
  // User hash 6 gives key hash 0xB54CDA56: in 16 entries the probe starts at
  // 11 (top 4 bits) and steps back by 5 (the next 4 bits, made odd).
  m_ctx.m_constantHash = true;
  m_ctx.m_hash = 6;
  Init(16);
  // From 11 the probe goes to 6 and 1, then 1 - 5 wraps to 12, and 7 follows. An odd step shares
  // no factor with a power-of-two capacity, so the probe can reach every slot.
  const uint32 expectedSlots[] = {11, 6, 1, 12, 7};
  for (uint32 key = 1; key <= 5; ++key) {
    TestEntry* entry = Add(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_hdr.m_keyHash, 0xB54CDA56u);  // nothing stepped over it yet
    const uint32 slot = uint32(reinterpret_cast<char*>(entry) - m_table.m_entryStore) /
                        sizeof(TestEntry);
    EXPECT_EQ(slot, expectedSlots[key - 1]) << key;
  }
}

TEST_F(HashTableTest, OnlyEntriesSteppedOverLeaveTombstones) {
  m_ctx.m_constantHash = true;
  Init(16);
  // All three share one chain in the order a, b, c: adding 2 steps over a, adding 3 steps over a
  // and b, and nothing has passed c.
  TestEntry* a = Add(1);
  TestEntry* b = Add(2);
  TestEntry* c = Add(3);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->m_hdr.m_keyHash & qvHashCollisionFlag, 1u);
  EXPECT_EQ(b->m_hdr.m_keyHash & qvHashCollisionFlag, 1u);
  EXPECT_EQ(c->m_hdr.m_keyHash & qvHashCollisionFlag, 0u);

  Remove(3);  // nobody stepped over it: free again
  EXPECT_EQ(c->m_hdr.m_keyHash, 0u);
  EXPECT_EQ(m_table.m_removedCount, 0u);

  Remove(1);  // carries the flag: tombstone
  EXPECT_EQ(a->m_hdr.m_keyHash, 1u);
  EXPECT_EQ(m_table.m_removedCount, 1u);
  EXPECT_EQ(m_table.m_entryCount, 1u);

  EXPECT_EQ(Lookup(2), b);  // found past the tombstone
  EXPECT_FALSE(Has(1));
  EXPECT_FALSE(Has(3));

  TestEntry* d = Add(4);  // takes the first tombstone on its way
  EXPECT_EQ(d, a);
  EXPECT_EQ(d->m_key, 4u);
  // The flag survives reuse, because b still lies further along the chain and removing d later
  // must leave a tombstone again.
  EXPECT_EQ(d->m_hdr.m_keyHash & qvHashCollisionFlag, 1u);
  EXPECT_EQ(m_table.m_removedCount, 0u);
  EXPECT_EQ(m_table.m_entryCount, 2u);
  EXPECT_TRUE(Has(2));
  EXPECT_TRUE(Has(4));
}

TEST_F(HashTableTest, RefusedInitialisationLeavesTheEntryAsItWas) {
  m_ctx.m_constantHash = true;
  Init(16);
  ASSERT_NE(Add(1), nullptr);
  ASSERT_NE(Add(2), nullptr);

  // Into a free entry.
  m_ctx.m_failInit = true;
  m_ctx.m_failInitKey = 9;
  EXPECT_EQ(Add(9), nullptr);
  EXPECT_EQ(m_table.m_entryCount, 2u);
  TestEntry* slot = Lookup(9);
  EXPECT_TRUE(qvHashEntryIsFree(&slot->m_hdr));
  EXPECT_EQ(slot->m_key, 0u);
  EXPECT_EQ(slot->m_value, 0u);

  // Into a tombstone: it stays one and is still counted.
  TestEntry* tomb = Lookup(1);
  Remove(1);
  ASSERT_EQ(m_table.m_removedCount, 1u);
  EXPECT_EQ(Add(9), nullptr);
  EXPECT_TRUE(qvHashEntryIsRemoved(&tomb->m_hdr));
  EXPECT_EQ(tomb->m_key, 0u);
  EXPECT_EQ(tomb->m_value, 0u);
  EXPECT_EQ(m_table.m_removedCount, 1u);
  EXPECT_EQ(m_table.m_entryCount, 1u);
  EXPECT_TRUE(Has(2));

  m_ctx.m_failInit = false;
  EXPECT_EQ(Add(9), tomb);
  EXPECT_EQ(tomb->m_value, 0xABCDu);
  EXPECT_EQ(m_table.m_removedCount, 0u);
  EXPECT_EQ(m_table.m_entryCount, 2u);
}

struct Visit {
  std::vector<uint32> m_keys;
  uint32 (*m_decide)(const TestEntry* entry, uint32 index, Visit* visit) = nullptr;
  uint32 m_budget = 0;
};

uint32 Visitor(qvHashTable*, qvHashEntryHdr* hdr, uint32 index, void* arg) {
  Visit* visit = static_cast<Visit*>(arg);
  const TestEntry* entry = AsEntry(hdr);
  // The index counts the entries visited so far, not slots, so it equals the number of keys
  // recorded before this one.
  EXPECT_EQ(index, visit->m_keys.size());
  visit->m_keys.push_back(entry->m_key);
  return visit->m_decide ? visit->m_decide(entry, index, visit) : qvHashNext;
}

TEST_F(HashTableTest, EnumerateRemovalsLeaveTheRestToVisitAndCompress) {
  Init(64);
  for (uint32 key = 1; key <= 40; ++key) ASSERT_NE(Add(key), nullptr);
  Visit visit;
  visit.m_decide = [](const TestEntry* entry, uint32, Visit*) -> uint32 {
    return entry->m_key > 10 ? qvHashRemoveEntry : qvHashNext;
  };
  // 30 entries are removed during the walk, yet m_generation ends at 1: the storage is rebuilt
  // once, not at each quarter mark as with single removals.
  EXPECT_EQ(qvHashTableEnumerate(&m_table, Visitor, &visit), 40u);

  std::set<uint32> seen(visit.m_keys.begin(), visit.m_keys.end());
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(*seen.begin(), 1u);
  EXPECT_EQ(*seen.rbegin(), 40u);

  // 10 live <= 64 / 4: compressed to the smallest power of two holding 15.
  EXPECT_EQ(Capacity(), 16u);
  EXPECT_EQ(m_table.m_generation, 1u);
  EXPECT_EQ(m_table.m_entryCount, 10u);
  EXPECT_EQ(m_table.m_removedCount, 0u);
  for (uint32 key = 1; key <= 40; ++key) EXPECT_EQ(Has(key), key <= 10) << key;
}

TEST_F(HashTableTest, EnumerateCompressesWhenAQuarterAreTombstones) {
  m_ctx.m_constantHash = true;
  Init(16);
  for (uint32 key = 1; key <= 12; ++key) ASSERT_NE(Add(key), nullptr);
  Visit visit;
  visit.m_budget = 4;
  visit.m_decide = [](const TestEntry* entry, uint32, Visit* v) -> uint32 {
    // Removing a flagged entry leaves a tombstone, so the budget of 4 yields exactly the quarter
    // of 16 that triggers a rebuild.
    if (v->m_budget == 0 || !(entry->m_hdr.m_keyHash & qvHashCollisionFlag)) return qvHashNext;
    v->m_budget--;
    return qvHashRemoveEntry;
  };
  EXPECT_EQ(qvHashTableEnumerate(&m_table, Visitor, &visit), 12u);
  EXPECT_EQ(visit.m_budget, 0u);
  EXPECT_EQ(Capacity(), 16u);
  EXPECT_EQ(m_table.m_generation, 1u);
  EXPECT_EQ(m_table.m_removedCount, 0u);
  EXPECT_EQ(m_table.m_entryCount, 8u);
  uint32 found = 0;
  for (uint32 key = 1; key <= 12; ++key) found += Has(key);
  EXPECT_EQ(found, 8u);
}

TEST_F(HashTableTest, EnumerateWithoutRemovalNeverResizes) {
  Init(64);
  for (uint32 key = 1; key <= 3; ++key) ASSERT_NE(Add(key), nullptr);
  Visit visit;
  // 3 of 64 is far below the quarter limit, but a walk that removed nothing does not compress.
  EXPECT_EQ(qvHashTableEnumerate(&m_table, Visitor, &visit), 3u);
  EXPECT_EQ(Capacity(), 64u);
  EXPECT_EQ(m_table.m_generation, 0u);
}

TEST_F(HashTableTest, EnumerateStopBit) {
  Init(16);
  for (uint32 key = 1; key <= 5; ++key) ASSERT_NE(Add(key), nullptr);

  Visit stopAtThird;
  stopAtThird.m_decide = [](const TestEntry*, uint32 index, Visit*) -> uint32 {
    return index == 2 ? qvHashStop : qvHashNext;
  };
  EXPECT_EQ(qvHashTableEnumerate(&m_table, Visitor, &stopAtThird), 3u);
  EXPECT_EQ(stopAtThird.m_keys.size(), 3u);
  EXPECT_EQ(m_table.m_entryCount, 5u);

  Visit removeAndStop;
  removeAndStop.m_decide = [](const TestEntry*, uint32, Visit*) -> uint32 {
    // The answers are bits, so one visit can both remove its entry and stop the walk.
    return qvHashStop | qvHashRemoveEntry;
  };
  EXPECT_EQ(qvHashTableEnumerate(&m_table, Visitor, &removeAndStop), 1u);
  EXPECT_EQ(m_table.m_entryCount, 4u);
  EXPECT_FALSE(Has(removeAndStop.m_keys[0]));
}

TEST(HashTableLoadLimits, AdjustsOrIgnoresLimits) {
  struct Case {
    uint32 capacity;
    float maxAlpha, minAlpha;
    int maxFrac, minFrac;
  };
  // An invalid maximum or minimum leaves both limits as they were. Valid ones are stored as
  // 256ths: 0.1 x 256 = 25.6 becomes 25. A minimum of half the maximum or more is lowered: (12 -
  // 1) / 32 x 256 = 88.
  const Case cases[] = {
      {16, 0.4f, 0.1f, 192, 64},    // maximum below 0.5: ignored
      {16, 1.0f, 0.1f, 192, 64},    // maximum 1: ignored
      {16, 0.8f, -0.1f, 192, 64},   // negative minimum: ignored
      {16, 0.5f, 0.1f, 128, 25},    // stored truncated
      {16, 0.95f, 0.1f, 240, 25},   // 16 x 0.05 < 1: maximum becomes 0.9375
      {16, 0.75f, 0.5f, 192, 88},   // (12 - 1) / 32
      {1024, 0.7525f, 0.4f, 192, 95},  // (770.56 - 4) / 2048, the slack is 1024 / 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " " << c.maxAlpha << " " << c.minAlpha);
    Context ctx;
    qvHashTable table;
    ASSERT_TRUE(qvHashTableInit(&table, &kTestOps, &ctx, sizeof(TestEntry), c.capacity));
    qvHashTableSetLoadLimits(&table, c.maxAlpha, c.minAlpha);
    EXPECT_EQ(table.m_maxAlphaFrac, c.maxFrac);
    EXPECT_EQ(table.m_minAlphaFrac, c.minFrac);
    qvHashTableFinish(&table);
  }
}

TEST_F(HashTableTest, LowerMaximumLoadGrowsSooner) {
  Init(16);
  qvHashTableSetLoadLimits(&m_table, 0.5f, 0.1f);
  for (uint32 key = 1; key <= 8; ++key) ASSERT_NE(Add(key), nullptr);
  EXPECT_EQ(Capacity(), 16u);
  ASSERT_NE(Add(9), nullptr);
  EXPECT_EQ(Capacity(), 32u);
}

TEST_F(HashTableTest, FinishClearsLiveEntriesAndFinalizesOnce) {
  Init(16);
  for (uint32 key = 1; key <= 5; ++key) ASSERT_NE(Add(key), nullptr);
  Remove(3);
  // Removing 3 has already cleared one entry, so the difference counts just the four that Finish
  // clears.
  const int clearsBefore = m_ctx.m_clears;
  qvHashTableFinish(&m_table);
  m_initialised = false;
  EXPECT_EQ(m_ctx.m_clears - clearsBefore, 4);
  EXPECT_EQ(m_ctx.m_finalizes, 1);
  EXPECT_EQ(m_ctx.m_frees, m_ctx.m_allocs);
}

TEST(HashTableStock, Hashes) {
  EXPECT_EQ(qvHashStockHashString(nullptr, ""), 0u);
  // Each byte is xored in after a rotation left by 4: 0x61, then 0x610 ^ 0x62 = 0x672, then 0x6720
  // ^ 0x63 = 0x6743.
  EXPECT_EQ(qvHashStockHashString(nullptr, "abc"), 0x6743u);
  // The nibble shifted out at the top comes back in at the bottom.
  EXPECT_EQ(qvHashStockHashString(nullptr, "\xF0\x01\x01\x01\x01\x01\x01\x01\x01"),
            0x111111E1u);
  // The byte counts as unsigned; sign extension would give 0xFFFFFFFF.
  EXPECT_EQ(qvHashStockHashString(nullptr, "\xFF"), 0xFFu);
  EXPECT_EQ(qvHashStockHashPointer(nullptr, reinterpret_cast<void*>(0x1000)), 0x400u);
  EXPECT_EQ(qvHashStockHashPointer(nullptr, reinterpret_cast<void*>(0xFFFFFFFCu)), 0x3FFFFFFFu);
}

TEST(HashTableStock, PointerKeyedStubTable) {
  qvHashTable table;
  ASSERT_TRUE(qvHashTableInit(&table, qvHashTableStockOps(), nullptr, sizeof(qvHashStubEntry), 0));
  static char objects[200];
  for (int i = 0; i < 200; ++i) {
    auto* entry =
        reinterpret_cast<qvHashStubEntry*>(qvHashTableOperate(&table, &objects[i], qvHashAdd));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->m_key, nullptr);  // new entries come zeroed
    // The stock operations leave the key empty, so the caller has to store it before a later
    // operation looks for it.
    entry->m_key = &objects[i];
  }
  // 200 keys pass 192, three quarters of 256, so the table has doubled from 16 up to 512.
  EXPECT_EQ(qvHashTableCapacity(&table), 512u);
  for (int i = 0; i < 200; i += 2) qvHashTableOperate(&table, &objects[i], qvHashRemove);
  for (int i = 0; i < 200; ++i) {
    auto* entry = qvHashTableOperate(&table, &objects[i], qvHashLookup);
    EXPECT_EQ(qvHashEntryIsLive(entry), i % 2 == 1) << i;
  }
  EXPECT_EQ(table.m_entryCount, 100u);
  qvHashTableFinish(&table);
}

}  // namespace

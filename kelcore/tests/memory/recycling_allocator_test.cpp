// The recycling allocator through the framework: which freed blocks it keeps
// and hands out again, the requests it refuses, and the release timer that
// empties the pool after a period without use, on the main thread whatever
// thread allocated. Every wait is bounded.
#include <gtest/gtest.h>
#include <windows.h>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "message_loop.h"


namespace {

// The size a block was allocated with, from its 4-byte prefix.
uint32 PrefixOf(void* block) { return static_cast<uint32*>(block)[-1]; }

class RecyclingAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KEL_Init(m_services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
    ASSERT_EQ(KEL_GetComponents(m_components.Receive()), KEL_OK);
    ASSERT_EQ(m_components->CreateInstanceByContractID(KEL_RECYCLING_ALLOCATOR_CONTRACTID, nullptr,
                                                       qvIRecyclingAllocator::kIID, m_pool.ReceiveVoid()),
              KEL_OK);
  }
  void TearDown() override {
    m_pool.Reset();
    m_components.Reset();
    if (m_services) KEL_Shutdown(m_services.Detach());
  }

  loops::Watchdog m_watchdog{30000, "a recycling allocator test hangs"};
  kelcore::InterfacePtr<qvIServiceManager> m_services;
  kelcore::InterfacePtr<qvIComponentManager> m_components;
  kelcore::InterfacePtr<qvIRecyclingAllocator> m_pool;
};

}  // namespace

TEST_F(RecyclingAllocator, AnswersTheMemoryInterfaceWithoutItsExtras) {
  kelcore::InterfacePtr<qvIMemory> memory;
  ASSERT_EQ(m_pool->QueryInterface(qvIMemory::kIID, memory.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(static_cast<qvIMemory*>(m_pool.Get()), memory.Get());
  void* out = nullptr;
  EXPECT_EQ(m_components->CreateInstanceByContractID(KEL_RECYCLING_ALLOCATOR_CONTRACTID, memory.Get(),
                                                     qvIMemory::kIID, &out),
            KEL_E_NOAGGREGATION);

  char* block = static_cast<char*>(memory->Alloc(16));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(PrefixOf(block), 16u);
  memcpy(block, "kept as it is", 14);
  EXPECT_EQ(memory->Realloc(block, 64), nullptr);
  EXPECT_STREQ(block, "kept as it is");
  bool low = false;
  EXPECT_EQ(memory->HeapMinimize(true), KEL_E_NOTIMPL);
  EXPECT_EQ(memory->IsLowMemory(&low), KEL_E_NOTIMPL);
  memory->Free(block);
  memory->Free(nullptr);
}

TEST_F(RecyclingAllocator, RequestsThatWrapWithThePrefixAreRefused) {
  for (uint32 size : {0xFFFFFFFCu, 0xFFFFFFFEu, 0xFFFFFFFFu}) EXPECT_EQ(m_pool->Alloc(size), nullptr) << size;
}

TEST_F(RecyclingAllocator, BucketsKeepTheBlocksTheyCanAndHandOutTheSmallestThatFits) {
  // Without Init there are no buckets: a freed block goes back to the heap.
  void* unkept = m_pool->Alloc(100);
  m_pool->Free(unkept);
  void* fresh = m_pool->Alloc(50);
  EXPECT_EQ(PrefixOf(fresh), 50u);
  m_pool->Free(fresh);

  ASSERT_EQ(m_pool->Init(2, 10, 7), KEL_OK);
  void* big = m_pool->Alloc(100);
  void* small = m_pool->Alloc(40);
  void* middle = m_pool->Alloc(60);
  m_pool->Free(big);
  m_pool->Free(small);
  m_pool->Free(middle);  // no bucket left: straight back to the heap
  void* forFifty = m_pool->Alloc(50);
  EXPECT_EQ(forFifty, big);
  EXPECT_EQ(PrefixOf(forFifty), 100u) << "the prefix keeps the size the block was made with";
  void* forTen = m_pool->Alloc(10);
  EXPECT_EQ(forTen, small);
  void* fromHeap = m_pool->Alloc(10);
  EXPECT_EQ(PrefixOf(fromHeap), 10u);
  for (void* block : {forFifty, forTen, fromHeap}) m_pool->Free(block);

  // Init gives back what is held and starts over.
  ASSERT_EQ(m_pool->Init(1, 10, 0), KEL_OK);
  void* afterInit = m_pool->Alloc(20);
  EXPECT_EQ(PrefixOf(afterInit), 20u);
  m_pool->Free(afterInit);
}

TEST_F(RecyclingAllocator, APeriodWithoutUseEmptiesThePoolOnTheMainThread) {
  struct Case {
    const char* name;
    bool usedInBetween;
    uint32 expectedPrefix;  // of the block Alloc(50) gets at 2.5 s
  } cases[] = {
      {"idle for two periods: emptied", false, 50},
      {"used after one and a half: kept a period longer", true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A pool of its own per case, so that each starts its timer afresh.
    ASSERT_EQ(m_components->CreateInstanceByContractID(KEL_RECYCLING_ALLOCATOR_CONTRACTID, nullptr,
                                                       qvIRecyclingAllocator::kIID, m_pool.ReceiveVoid()),
              KEL_OK);
    ASSERT_EQ(m_pool->Init(4, 1, 0), KEL_OK);
    // A worker without any event queue allocates: the timer is the main thread's.
    qvIRecyclingAllocator* pool = m_pool.Get();
    loops::Worker worker([pool] { pool->Free(pool->Alloc(100)); });
    ASSERT_TRUE(worker.Finish(5000));
    const DWORD start = GetTickCount();
    testsupport::PumpFor(1500);
    if (c.usedInBetween) pool->Free(pool->Alloc(200));
    const DWORD spent = GetTickCount() - start;
    testsupport::PumpFor(spent < 2500 ? 2500 - spent : 0);
    void* block = m_pool->Alloc(50);
    EXPECT_EQ(PrefixOf(block), c.expectedPrefix);
    m_pool->Free(block);
  }
}

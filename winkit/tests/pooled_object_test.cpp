// Pooled objects: reuse, the module lock while in use, recycling, and
// emptying the pool.
#include <gtest/gtest.h>

#include <winkit/pooled_object.h>

#include "com_test_support.h"
#include "test_widget.h"

namespace {

typedef winkit::PooledObject<PooledWidget> Pooled;

class PooledObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pooled::EmptyPool();
    g_pooledRecycled = 0;
    g_pooledDestroyed = 0;
  }
  void TearDown() override { Pooled::EmptyPool(); }
};

}  // namespace

TEST_F(PooledObjectTest, ARecycledObjectIsHandedOutAgainAndLocksOnlyWhileUsed) {
  ASSERT_EQ(winkit::Module().LockCount(), 0);
  Pooled* first = Pooled::Take();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(winkit::Module().LockCount(), 1);
  Pooled* second = Pooled::Take();  // the first is in use: a new one
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(winkit::Module().LockCount(), 2);

  winkit::ComPtr<ITestBase> base;
  ASSERT_EQ(first->QueryInterface(IID_ITestBase, base.ReceiveVoid()), S_OK);
  LONG sum = 0;
  EXPECT_EQ(base->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(first->Release(), 1u);  // the query's reference is still held
  EXPECT_EQ(g_pooledRecycled, 0);
  base.Reset();
  EXPECT_EQ(g_pooledRecycled, 1);
  EXPECT_EQ(winkit::Module().LockCount(), 1);
  second->Release();
  EXPECT_EQ(g_pooledRecycled, 2);
  EXPECT_EQ(winkit::Module().LockCount(), 0);
  EXPECT_EQ(g_pooledDestroyed, 0);

  // Last in, first out.
  Pooled* again = Pooled::Take();
  EXPECT_EQ(again, second);
  Pooled* next = Pooled::Take();
  EXPECT_EQ(next, first);
  EXPECT_EQ(winkit::Module().LockCount(), 2);
  again->Release();
  next->Release();
  EXPECT_EQ(g_pooledDestroyed, 0);
}

TEST_F(PooledObjectTest, EmptyingThePoolDestroysOnlyTheWaitingObjects) {
  Pooled* waiting = Pooled::Take();
  Pooled* inUse = Pooled::Take();
  ASSERT_NE(waiting, nullptr);
  ASSERT_NE(inUse, nullptr);
  waiting->Release();
  Pooled::EmptyPool();
  EXPECT_EQ(g_pooledDestroyed, 1);
  LONG sum = 0;
  EXPECT_EQ(inUse->Add(1, 2, &sum), S_OK);  // still alive and working
  EXPECT_EQ(sum, 3);
  inUse->Release();
  EXPECT_EQ(g_pooledDestroyed, 1);  // back in the pool, not destroyed
  EXPECT_EQ(winkit::Module().LockCount(), 0);
  Pooled::EmptyPool();
  EXPECT_EQ(g_pooledDestroyed, 2);
}

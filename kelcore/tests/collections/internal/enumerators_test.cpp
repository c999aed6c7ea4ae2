// The collection, union and empty enumerators.
#include <gtest/gtest.h>

#include <vector>

#include "collections/collection_enumerator.h"
#include "collections/empty_enumerator.h"
#include "collections/supports_array.h"
#include "collections/union_enumerator.h"
#include "counted_object.h"
#include "kel/interface_ptr.h"

using testsupport::CountedObject;

namespace {

// Every element the enumerator hands out, at most `limit`.
std::vector<qvIBase*> Drain(qvIEnumerator* enumerator, size_t limit = 10) {
  // The pointers returned hold no references of their own, since each smart pointer lets go at the
  // end of its pass. They are good for comparison while the test still holds the objects.
  std::vector<qvIBase*> elements;
  bool more = false;
  // The limit ends the loop if an enumerator keeps claiming more. A failure also ends it, and the
  // elements gathered so far are returned.
  while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more && elements.size() < limit) {
    kelcore::InterfacePtr<qvIBase> element;
    if (KEL_FAILED(enumerator->GetNext(element.Receive()))) break;
    elements.push_back(element.Get());
  }
  return elements;
}

class Enumerators : public ::testing::Test {
 protected:
  void SetUp() override {
    m_a = CountedObject::New(1);
    m_b = CountedObject::New(2);
    ASSERT_EQ(kelcore::NewSupportsArray(m_array.Receive()), KEL_OK);
  }
  void TearDown() override {
    // The array gives up its references before the fixture gives up the ones it got from New.
    m_array.Reset();
    m_a->Release();
    m_b->Release();
  }

  CountedObject* m_a = nullptr;
  CountedObject* m_b = nullptr;
  kelcore::InterfacePtr<qvISupportsArray> m_array;
};

TEST_F(Enumerators, ACollectionEnumeratorWalksTheCurrentElements) {
  m_array->AppendElement(m_a);
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  ASSERT_EQ(kelcore::NewCollectionEnumerator(m_array.Get(), enumerator.Receive()), KEL_OK);
  // Added after the enumerator was made and still expected from it: the enumerator reads the array
  // live and takes no snapshot.
  m_array->AppendElement(m_b);
  EXPECT_EQ(Drain(enumerator.Get()), (std::vector<qvIBase*>{m_a, m_b}));
  // Starts non-null, so the null afterwards proves that the failing call wrote to it.
  qvIBase* past = m_a;
  EXPECT_EQ(enumerator->GetNext(&past), KEL_E_UNEXPECTED);
  EXPECT_EQ(past, nullptr);

  kelcore::InterfacePtr<qvIEnumerator> none;
  // A null collection is accepted and gives an enumerator without elements. Its GetNext answers
  // KEL_OK with null, unlike the exhausted enumerator above, which answers KEL_E_UNEXPECTED.
  ASSERT_EQ(kelcore::NewCollectionEnumerator(nullptr, none.Receive()), KEL_OK);
  bool more = true;
  EXPECT_EQ(none->HasMoreElements(&more), KEL_OK);
  EXPECT_FALSE(more);
  past = m_a;
  EXPECT_EQ(none->GetNext(&past), KEL_OK);
  EXPECT_EQ(past, nullptr);
}

TEST_F(Enumerators, AUnionOfAnEmptyAndATwoElementEnumeratorYieldsTheTwo) {
  kelcore::InterfacePtr<qvISupportsArray> empty;
  ASSERT_EQ(kelcore::NewSupportsArray(empty.Receive()), KEL_OK);
  m_array->AppendElement(m_a);
  m_array->AppendElement(m_b);
  kelcore::InterfacePtr<qvIEnumerator> first, second, both;
  ASSERT_EQ(kelcore::NewCollectionEnumerator(empty.Get(), first.Receive()), KEL_OK);
  ASSERT_EQ(kelcore::NewCollectionEnumerator(m_array.Get(), second.Receive()), KEL_OK);
  // The first side is empty, so the union has to move on to the second before it can give
  // anything.
  ASSERT_EQ(kelcore::NewUnionEnumerator(first.Get(), second.Get(), both.Receive()), KEL_OK);
  EXPECT_EQ(Drain(both.Get()), (std::vector<qvIBase*>{m_a, m_b}));
  bool more = true;
  EXPECT_EQ(both->HasMoreElements(&more), KEL_OK);
  EXPECT_FALSE(more);
  kelcore::InterfacePtr<qvIBase> past;
  EXPECT_EQ(both->GetNext(past.Receive()), KEL_E_UNEXPECTED);
  // Elements added later are not reached once the union is done.
  m_array->AppendElement(m_a);
  // The array now has three elements, but a union that has once answered false must keep doing so.
  EXPECT_EQ(both->HasMoreElements(&more), KEL_OK);
  EXPECT_FALSE(more);
}

TEST_F(Enumerators, AUnionWithOneSideMissingIsTheOtherSide) {
  kelcore::InterfacePtr<qvIEnumerator> only, made;
  ASSERT_EQ(kelcore::NewCollectionEnumerator(m_array.Get(), only.Receive()), KEL_OK);
  ASSERT_EQ(kelcore::NewUnionEnumerator(nullptr, only.Get(), made.Receive()), KEL_OK);
  // Pointer identity is compared: with one side null the caller gets the other enumerator itself,
  // not a wrapper around it.
  EXPECT_EQ(made.Get(), only.Get());
  ASSERT_EQ(kelcore::NewUnionEnumerator(only.Get(), nullptr, made.Receive()), KEL_OK);
  EXPECT_EQ(made.Get(), only.Get());
  // Success with a null result, so a caller has to check the pointer as well as the code.
  ASSERT_EQ(kelcore::NewUnionEnumerator(nullptr, nullptr, made.Receive()), KEL_OK);
  EXPECT_EQ(made.Get(), nullptr);
}

TEST_F(Enumerators, TheEmptyEnumeratorIsSharedAndNeverFreed) {
  qvIEnumerator* one = nullptr;
  qvIEnumerator* two = nullptr;
  ASSERT_EQ(kelcore::GetEmptyEnumerator(&one), KEL_OK);
  ASSERT_EQ(kelcore::GetEmptyEnumerator(&two), KEL_OK);
  EXPECT_EQ(one, two);
  EXPECT_EQ(one->AddRef(), 2u);
  EXPECT_EQ(one->Release(), 1u);
  // A further Release still answers 1: the count does not move, so a surplus Release cannot
  // destroy the shared object.
  EXPECT_EQ(one->Release(), 1u);
  bool more = true;
  EXPECT_EQ(one->HasMoreElements(&more), KEL_OK);
  EXPECT_FALSE(more);
  qvIBase* none = nullptr;
  EXPECT_EQ(one->GetNext(&none), KEL_E_UNEXPECTED);
  kelcore::InterfacePtr<qvIUTF8StringEnumerator> texts;
  // The same object also serves as the text enumerator.
  ASSERT_EQ(one->QueryInterface(qvIUTF8StringEnumerator::kIID, texts.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(texts->HasMore(&more), KEL_OK);
  EXPECT_FALSE(more);
}

}  // namespace

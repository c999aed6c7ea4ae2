// "@core/array;1": qvIArray and qvIMutableArray with strong and weak
// elements, and its enumerator.
#include <gtest/gtest.h>

#include <vector>

#include "counted_object.h"
#include "make_component.h"

using testsupport::CountedObject;
using testsupport::MakeComponent;

namespace {

// The fixture holds one reference to each object, so a Count() of 1 means the array holds none.
// The tests below can store m_a weakly, but not m_b.
class Arrays : public ::testing::Test {
 protected:
  void SetUp() override {
    m_array = MakeComponent<qvIMutableArray>(KEL_ARRAY_CONTRACTID);
    ASSERT_TRUE(m_array);
    m_a = CountedObject::New(0, nullptr, true);
    m_b = CountedObject::New(1);
  }
  void TearDown() override {
    // The array lets go first, while the fixture's own references still keep both objects alive.
    m_array.Reset();
    m_a->Release();
    m_b->Release();
  }
  uint32 Length() {
    uint32 length = 0;
    EXPECT_EQ(m_array->GetLength(&length), KEL_OK);
    return length;
  }

  kelcore::InterfacePtr<qvIMutableArray> m_array;
  CountedObject* m_a = nullptr;
  CountedObject* m_b = nullptr;
};

// Append and insert give [b, a]. With length 2, inserting at 3 and removing at 2 are out of range
// and must leave both elements in place.
TEST_F(Arrays, ChangesAnswerResultCodes) {
  EXPECT_EQ(m_array->AppendElement(m_a, false), KEL_OK);
  EXPECT_EQ(m_array->InsertElementAt(m_b, 0, false), KEL_OK);
  EXPECT_EQ(m_array->InsertElementAt(m_b, 3, false), KEL_E_FAIL);
  EXPECT_EQ(m_array->RemoveElementAt(2), KEL_E_FAIL);
  EXPECT_EQ(Length(), 2u);
  EXPECT_EQ(m_a->Count(), 2u);
  // A replacement past the end grows the array with empty slots between.
  EXPECT_EQ(m_array->ReplaceElementAt(m_b, 4, false), KEL_OK);
  EXPECT_EQ(Length(), 5u);
  // Seeded with its own address, so the null checked below must have been written by the failing
  // query.
  void* element = &element;
  EXPECT_EQ(m_array->QueryElementAt(3, qvIBase::kIID, &element), KEL_E_UNEXPECTED);
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(m_array->RemoveElementAt(0), KEL_OK);
  EXPECT_EQ(m_array->Clear(), KEL_OK);
  EXPECT_EQ(Length(), 0u);
  // Clear brings the counts back to the fixture's own references, though m_b had been stored in
  // two slots.
  EXPECT_EQ(m_a->Count(), 1u);
  EXPECT_EQ(m_b->Count(), 1u);
}

TEST_F(Arrays, QueryElementAtTheLengthIsUnexpected) {
  ASSERT_EQ(m_array->AppendElement(m_a, false), KEL_OK);
  kelcore::InterfacePtr<qvIBase> element;
  EXPECT_EQ(m_array->QueryElementAt(0, qvIBase::kIID, element.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(element.Get(), static_cast<qvIBase*>(m_a));
  EXPECT_EQ(m_array->QueryElementAt(1, qvIBase::kIID, element.ReceiveVoid()), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_array->QueryElementAt(0, qvIWeakRef::kIID, element.ReceiveVoid()), KEL_E_NOINTERFACE);
}

TEST_F(Arrays, AWeakElementIsTheObjectsWeakReference) {
  ASSERT_EQ(m_array->AppendElement(m_a, true), KEL_OK);
  EXPECT_EQ(m_a->Count(), 1u);  // not held
  kelcore::InterfacePtr<qvIWeakRef> weak;
  ASSERT_EQ(m_array->QueryElementAt(0, qvIWeakRef::kIID, weak.ReceiveVoid()), KEL_OK);
  // The slot hands out the very object that m_a gives as its weak reference, and the referent is
  // reached through it.
  EXPECT_EQ(weak.Get(), m_a->WeakReference());
  kelcore::InterfacePtr<qvIBase> referent;
  EXPECT_EQ(weak->QueryReferent(qvIBase::kIID, referent.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(referent.Get(), static_cast<qvIBase*>(m_a));

  // Objects without weak references, and null, cannot be stored weakly.
  EXPECT_EQ(m_array->AppendElement(m_b, true), KEL_E_FAIL);
  EXPECT_EQ(m_array->InsertElementAt(nullptr, 0, true), KEL_E_FAIL);
  EXPECT_EQ(m_array->ReplaceElementAt(m_b, 0, true), KEL_E_FAIL);
  // The refused calls left the length at 1. The strong replacement then works at the same index
  // and adds a reference to m_b.
  EXPECT_EQ(Length(), 1u);
  EXPECT_EQ(m_array->ReplaceElementAt(m_b, 0, false), KEL_OK);
  EXPECT_EQ(m_b->Count(), 2u);
}

TEST_F(Arrays, IndexOfSearchesFromTheStart) {
  for (qvIBase* element : {static_cast<qvIBase*>(m_a), static_cast<qvIBase*>(m_b),
                           static_cast<qvIBase*>(m_a)}) {
    ASSERT_EQ(m_array->AppendElement(element, false), KEL_OK);
  }
  // The array is [a, b, a]: a search from 1 skips slot 0 and finds a at 2. The result is preset to
  // 77, so 77 means a failed search wrote nothing, while a search for null writes 0xFFFFFFFF.
  const struct {
    uint32 start;
    qvIBase* element;
    qvresult result;
    uint32 index;
  } cases[] = {{0, m_a, KEL_OK, 0},  {1, m_a, KEL_OK, 2},       {2, m_b, KEL_E_FAIL, 77},
               {0, m_b, KEL_OK, 1},  {3, m_a, KEL_E_FAIL, 77},  {0, nullptr, KEL_E_FAIL, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    uint32 index = 77;
    EXPECT_EQ(m_array->IndexOf(c.start, c.element, &index), c.result) << c.start;
    EXPECT_EQ(index, c.index) << c.start;
  }
}

TEST_F(Arrays, TheEnumeratorReadsTheCurrentLength) {
  ASSERT_EQ(m_array->AppendElement(m_a, false), KEL_OK);
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  ASSERT_EQ(m_array->Enumerate(enumerator.Receive()), KEL_OK);
  ASSERT_EQ(m_array->AppendElement(m_b, false), KEL_OK);
  std::vector<qvIBase*> seen;
  bool more = false;
  // The enumerator was made at length 1 yet must also deliver m_b. The size limit ends the loop if
  // it keeps reporting more.
  while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more && seen.size() < 10) {
    kelcore::InterfacePtr<qvIBase> element;
    ASSERT_EQ(enumerator->GetNext(element.Receive()), KEL_OK);
    seen.push_back(element.Get());
  }
  EXPECT_EQ(seen, (std::vector<qvIBase*>{m_a, m_b}));
  qvIBase* past = m_a;
  EXPECT_EQ(enumerator->GetNext(&past), KEL_E_UNEXPECTED);
  EXPECT_EQ(past, nullptr);
  EXPECT_EQ(enumerator->HasMoreElements(nullptr), KEL_E_POINTER);
  EXPECT_EQ(enumerator->GetNext(nullptr), KEL_E_POINTER);
}

}  // namespace

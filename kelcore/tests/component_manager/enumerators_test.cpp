// Snapshot enumerators of the registered class IDs and contract IDs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_components.h"

using namespace testing_components;

namespace {

// Registers three counter classes, takes the registrar's lists of class IDs and contract IDs, and
// walks them through the enumerator view and the cursor view. The fixture registers before a test
// body runs, so a list taken there holds the three rows; the registry may hold others too, so
// tests look for their own rows and not for a total. Drain passes the references it collects on to
// its caller. TextOf or a qvISupportsID query then turns an element into a value that can be
// compared.
const qvID kCids[3] = {{0x5E130001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
                       {0x5E130002, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
                       {0x5E130003, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}};
const char* const kContracts[3] = {"@test/enumerated-a;1", "@test/enumerated-b;1", "@test/enumerated-c;1"};

// Leaves the caller's reference to the element alone: only the reference made by Query is adopted
// here and dropped on return. An element without a text interface gives a marker string, so a
// wrong element type shows up as a failed comparison instead of a crash.
std::string TextOf(qvIBase* element) {
  auto text = kelcore::InterfacePtr<qvISupportsCString>::Adopt(Query<qvISupportsCString>(element));
  if (!text) return "<not a text>";
  qvStringContainer data;
  // The container has to be set up before GetData fills it, and freed only after its characters
  // are copied out.
  KEL_StringAlloc(&data, nullptr, 0, 0);
  text->GetData(&data);
  // Built from pointer and length, so the copy does not depend on a terminating zero.
  std::string value(data.m_data, data.m_length);
  KEL_StringFree(&data);
  return value;
}

class Enumerators : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KEL_GetRegistrar(m_registrar.Receive()), KEL_OK);
    for (int i = 0; i < 3; ++i) {
      m_infos[i] = CounterInfo(kCids[i], kContracts[i]);
      m_factories[i] = NewFactory(&m_infos[i]);
      ASSERT_EQ(m_registrar->RegisterFactory(kCids[i], "Counter", kContracts[i], m_factories[i]), KEL_OK);
    }
    m_legacy =
        kelcore::InterfacePtr<qvILegacyComponentManager>::Adopt(Query<qvILegacyComponentManager>(m_registrar.Get()));
  }
  void TearDown() override {
    // Also runs when SetUp stopped at a failed assertion, so some entries may still be null.
    for (qvIFactory* factory : m_factories)
      if (factory) factory->Release();
  }

  // Every element of the qvIEnumerator view, in order.
  static std::vector<qvIBase*> Drain(qvIEnumerator* enumerator) {
    // The references that GetNext hands out stay with these raw pointers; the caller must release
    // the elements.
    std::vector<qvIBase*> elements;
    bool more = false;
    // The limit of 10000 ends the walk if an enumerator never reports its end.
    while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more && elements.size() < 10000) {
      qvIBase* element = nullptr;
      if (KEL_FAILED(enumerator->GetNext(&element))) break;
      elements.push_back(element);
    }
    return elements;
  }

  qvComponentInfo m_infos[3];
  qvIFactory* m_factories[3] = {};
  kelcore::InterfacePtr<qvIComponentRegistrar> m_registrar;
  kelcore::InterfacePtr<qvILegacyComponentManager> m_legacy;
};

TEST_F(Enumerators, ContractIDsAreEachYieldedOnce) {
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  ASSERT_EQ(m_registrar->EnumerateContractIDs(enumerator.Receive()), KEL_OK);
  // Registered later: not in the snapshot.
  qvComponentInfo late = CounterInfo(kCids[0], "@test/enumerated-late;1");
  auto lateFactory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&late));
  // Adds a contract ID to a class that is already there, after the enumerator was made, so only a
  // list taken earlier can lack it.
  ASSERT_EQ(m_registrar->RegisterFactory(kCids[0], "Counter", "@test/enumerated-late;1", lateFactory.Get()), KEL_OK);

  std::map<std::string, int> seen;
  for (qvIBase* element : Drain(enumerator.Get())) {
    // Counts by text, so a contract ID that is yielded twice ends up as 2 and fails the last loop.
    ++seen[TextOf(element)];
    element->Release();
  }
  // Indexing the map inserts a 0 for a contract ID that was not yielded. The late one is looked up
  // with count() instead, which adds no entry.
  for (const char* contract : kContracts) EXPECT_EQ(seen[contract], 1) << contract;
  EXPECT_EQ(seen.count("@test/enumerated-late;1"), 0u);
  for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << entry.first;

  // Starts as its own address, which is not null, so the null check proves that the failing call
  // wrote the result.
  qvIBase* past = reinterpret_cast<qvIBase*>(&past);
  EXPECT_EQ(enumerator->GetNext(&past), KEL_E_FAIL);
  EXPECT_EQ(past, nullptr);
}

TEST_F(Enumerators, ClassIDsComeAsIDHolders) {
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  ASSERT_EQ(m_registrar->EnumerateCIDs(enumerator.Receive()), KEL_OK);
  int found[3] = {0, 0, 0};
  for (qvIBase* element : Drain(enumerator.Get())) {
    auto holder = kelcore::InterfacePtr<qvISupportsID>::Adopt(Query<qvISupportsID>(element));
    // The holder has its own reference by now. Releasing the element before the assertion keeps it
    // from leaking if the test returns there.
    element->Release();
    ASSERT_TRUE(holder);
    uint16 type = 0;
    EXPECT_EQ(holder->GetType(&type), KEL_OK);
    EXPECT_EQ(type, KEL_SUPPORTS_ID);
    qvID* cid = nullptr;
    ASSERT_EQ(holder->GetData(&cid), KEL_OK);
    for (int i = 0; i < 3; ++i)
      if (*cid == kCids[i]) ++found[i];
    // GetData hands out an allocated copy of the ID, which the caller frees.
    KEL_Free(cid);
  }
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(found[1], 1);
  EXPECT_EQ(found[2], 1);
}

TEST_F(Enumerators, TheCursorViewWalksBothWays) {
  kelcore::InterfacePtr<qvICursor> cursor;
  ASSERT_EQ(m_legacy->EnumerateContractIDs(cursor.Receive()), KEL_OK);
  // Queried from the same cursor, so the backward walk covers the same list as the forward one.
  auto both = kelcore::InterfacePtr<qvIBidirectionalCursor>::Adopt(Query<qvIBidirectionalCursor>(cursor.Get()));
  ASSERT_TRUE(both);

  std::vector<std::string> forward;
  ASSERT_EQ(cursor->First(), KEL_OK);
  // IsDone answers through its result code: KEL_S_FALSE while there is a current item, KEL_OK past
  // the end. The code must be compared exactly, not just tested for success.
  while (cursor->IsDone() == KEL_S_FALSE && forward.size() < 10000) {
    kelcore::InterfacePtr<qvIBase> item;
    ASSERT_EQ(cursor->CurrentItem(item.Receive()), KEL_OK);
    forward.push_back(TextOf(item.Get()));
    if (KEL_FAILED(cursor->Next())) break;  // fails on reaching the end
  }
  EXPECT_EQ(cursor->IsDone(), KEL_OK);
  qvIBase* none = reinterpret_cast<qvIBase*>(&none);
  // Past the end there is no current item, and a further Next fails again.
  EXPECT_EQ(cursor->CurrentItem(&none), KEL_E_FAIL);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(cursor->Next(), KEL_E_FAIL);
  ASSERT_GE(forward.size(), 3u);

  std::vector<std::string> backward;
  ASSERT_EQ(both->Last(), KEL_OK);
  // Last already stands on an item, so the loop reads before it moves. With three items it reads
  // three times; two Prev calls succeed and the third ends the loop.
  for (;;) {
    kelcore::InterfacePtr<qvIBase> item;
    ASSERT_EQ(both->CurrentItem(item.Receive()), KEL_OK);
    backward.push_back(TextOf(item.Get()));
    if (both->Prev() != KEL_OK) break;  // fails at position 0
    // Stops the test if Prev never fails: with three items forward, a fourth one read backward
    // ends it here.
    ASSERT_LE(backward.size(), forward.size());
  }
  ASSERT_EQ(backward.size(), forward.size());
  // The lists must mirror each other: with three items, backward[2] is compared with forward[0].
  for (size_t i = 0; i < forward.size(); ++i) EXPECT_EQ(backward[forward.size() - 1 - i], forward[i]);
}

TEST(SupportsHolders, WriteTheirValuesAsText) {
  // The digits differ from place to place and some have leading zeros, so swapped bytes or a lost
  // zero would show in the text. The last eight bytes print as two and six: a0b1-c2d3e4f50617.
  const qvID id = {0x0123abcd, 0x4567, 0x89ef, {0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5, 0x06, 0x17}};
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  kelcore::InterfacePtr<qvIFactory> factory;
  qvComponentInfo info = CounterInfo(id, "@test/Text;1");
  factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&info));
  ASSERT_EQ(registrar->RegisterFactory(id, "Counter", "@test/Text;1", factory.Get()), KEL_OK);
  ASSERT_EQ(registrar->EnumerateCIDs(enumerator.Receive()), KEL_OK);
  bool more = false, found = false;
  while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more) {
    kelcore::InterfacePtr<qvIBase> element;
    ASSERT_EQ(enumerator->GetNext(element.Receive()), KEL_OK);
    auto holder = kelcore::InterfacePtr<qvISupportsID>::Adopt(Query<qvISupportsID>(element.Get()));
    char* text = nullptr;
    ASSERT_EQ(holder->ToString(&text), KEL_OK);
    if (std::string(text) == "{0123abcd-4567-89ef-a0b1-c2d3e4f50617}") found = true;
    KEL_Free(text);
    // Comes after the comparison because it empties the holder, whose text is "null" from then on.
    ASSERT_EQ(holder->SetData(nullptr), KEL_OK);
    ASSERT_EQ(holder->ToString(&text), KEL_OK);
    EXPECT_STREQ(text, "null");
    KEL_Free(text);
  }
  EXPECT_TRUE(found);
}

}  // namespace

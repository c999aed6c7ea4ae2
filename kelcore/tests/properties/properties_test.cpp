// "@core/properties;1": names to objects, on its own and aggregated by an
// outer object.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "counted_object.h"
#include "make_component.h"

using testsupport::CountedObject;
using testsupport::MakeComponent;

namespace {

// Checks an object that maps names to interface pointers, first alone and then as a part of an
// aggregate. The counts of CountedObject show when a value is taken and let go. Outer creates the
// properties with itself as controller, so queries for the base interface and reference counts on
// the properties go to Outer, while Outer keeps the inner part alive through a separate pointer. A
// shared vector collects numbers as objects die, which fixes the order of teardown.
TEST(Properties, GetSetHasUndefine) {
  kelcore::InterfacePtr<qvIProperties> properties = MakeComponent<qvIProperties>(KEL_PROPERTIES_CONTRACTID);
  ASSERT_TRUE(properties);
  CountedObject* first = CountedObject::New(1, nullptr, true);
  CountedObject* second = CountedObject::New(2);

  EXPECT_EQ(properties->Set("Key", first), KEL_OK);
  // One reference belongs to the test and one to the properties object.
  EXPECT_EQ(first->Count(), 2u);
  // A null value is allowed and still makes the name exist.
  EXPECT_EQ(properties->Set("key", nullptr), KEL_OK);  // names are case-sensitive
  bool has = false;
  EXPECT_EQ(properties->Has("Key", &has), KEL_OK);
  EXPECT_TRUE(has);
  // The flag is true from the call before, so this also shows that Has writes false for an unknown
  // name.
  EXPECT_EQ(properties->Has("KEY", &has), KEL_OK);
  EXPECT_FALSE(has);

  kelcore::InterfacePtr<qvIWeakRefSource> source;
  EXPECT_EQ(properties->Get("Key", qvIWeakRefSource::kIID, source.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(source.Get(), static_cast<qvIWeakRefSource*>(first));
  source.Reset();
  void* none = &none;
  // The name exists but there is no object to query, hence KEL_E_NOINTERFACE. A name that was
  // never set gives KEL_E_FAIL, so the two cases can be told apart.
  EXPECT_EQ(properties->Get("key", qvIBase::kIID, &none), KEL_E_NOINTERFACE);  // a null value
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(properties->Get("absent", qvIBase::kIID, &none), KEL_E_FAIL);

  EXPECT_EQ(properties->Set("Key", second), KEL_OK);  // replaces and releases
  EXPECT_EQ(first->Count(), 1u);
  EXPECT_EQ(properties->Undefine("Key"), KEL_OK);
  EXPECT_EQ(second->Count(), 1u);
  EXPECT_EQ(properties->Undefine("Key"), KEL_E_FAIL);
  EXPECT_EQ(properties->Has("Key", &has), KEL_OK);
  EXPECT_FALSE(has);
  first->Release();
  second->Release();
}

TEST(Properties, GetKeysCopiesEveryName) {
  kelcore::InterfacePtr<qvIProperties> properties = MakeComponent<qvIProperties>(KEL_PROPERTIES_CONTRACTID);
  // Both outputs start with wrong values, so the zero and the null seen afterwards must come from
  // the call.
  uint32 count = 99;
  char** keys = reinterpret_cast<char**>(&keys);
  // No names: no array, and success.
  EXPECT_EQ(properties->GetKeys(&count, &keys), KEL_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(keys, nullptr);

  // The values are null because only the names matter here.
  for (const char* name : {"one", "two", "three"}) properties->Set(name, nullptr);
  properties->Undefine("two");
  ASSERT_EQ(properties->GetKeys(&count, &keys), KEL_OK);
  std::set<std::string> names;
  for (uint32 i = 0; i < count; ++i) {
    names.insert(keys[i]);
    // The caller owns each string as well as the array. The strings go first, since the array
    // holds the only pointers to them, and the set has already copied the text.
    KEL_Free(keys[i]);
  }
  KEL_Free(keys);
  EXPECT_EQ(names, (std::set<std::string>{"one", "three"}));
}

// An object that aggregates a properties object and answers qvIProperties
// through it.
class Outer final : public qvIBase {
 public:
  explicit Outer(std::vector<int>* destroyed) : m_destroyed(destroyed) {}
  qvresult Aggregate(const qvID& iid) {
    kelcore::InterfacePtr<qvIComponentManager> manager;
    qvresult rv = KEL_GetComponents(manager.Receive());
    if (KEL_FAILED(rv)) return rv;
    // The result is written straight into a base pointer, which fits only when the base interface
    // is requested. Passing this object as the controller is what makes the new part delegate to
    // it.
    return manager->CreateInstanceByContractID(KEL_PROPERTIES_CONTRACTID, this, iid, reinterpret_cast<void**>(&m_inner));
  }
  qvIBase* Inner() const { return m_inner; }
  uint32 Count() const { return m_refCount; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // Answers for the base interface itself, so the whole aggregate shows a single identity
    // whichever interface is asked.
    if (iid == qvIBase::kIID) {
      *out = this;
      AddRef();
      return KEL_OK;
    }
    // No AddRef is needed here, since the inner part's query adds the reference, and that
    // reference is counted on this object.
    if (iid == qvIProperties::kIID && m_inner) return m_inner->QueryInterface(iid, out);
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refCount; }
  KEL_METHOD_(uint32) Release() override {
    const uint32 count = --m_refCount;
    if (count == 0) {
      // With the count at 1, an AddRef and Release pair from the inner part goes to 2 and back to
      // 1. Left at 0, the same pair would reach zero again and delete the object twice.
      m_refCount = 1;  // the inner part's release may come back here
      if (m_inner) m_inner->Release();
      // Recorded after the inner part's release, so values that die with it appear before the 0.
      m_destroyed->push_back(0);
      delete this;
    }
    // Returns the local copy, because the member is gone once the object has been deleted.
    return count;
  }

 private:
  std::vector<int>* m_destroyed;
  qvIBase* m_inner = nullptr;
  uint32 m_refCount = 1;
};

TEST(Properties, AnOuterObjectControlsTheAggregatedProperties) {
  std::vector<int> destroyed;
  auto* outer = new Outer(&destroyed);
  ASSERT_EQ(outer->Aggregate(qvIBase::kIID), KEL_OK);
  ASSERT_NE(outer->Inner(), nullptr);

  qvIProperties* properties = nullptr;
  ASSERT_EQ(outer->QueryInterface(qvIProperties::kIID, reinterpret_cast<void**>(&properties)), KEL_OK);
  EXPECT_EQ(outer->Count(), 2u);  // the properties' reference counts on the outer object
  qvIBase* identity = nullptr;
  ASSERT_EQ(properties->QueryInterface(qvIBase::kIID, reinterpret_cast<void**>(&identity)), KEL_OK);
  // The properties hand the base query to their controller, so the answer is the outer object and
  // not the inner part.
  EXPECT_EQ(identity, static_cast<qvIBase*>(outer));
  identity->Release();

  CountedObject* value = CountedObject::New(5, &destroyed);
  EXPECT_EQ(properties->Set("v", value), KEL_OK);
  // From here on only the properties object keeps the value alive.
  value->Release();
  // Takes the outer count from 2 back to 1, so nothing may be destroyed yet.
  properties->Release();
  EXPECT_TRUE(destroyed.empty());
  outer->Release();  // takes the inner part, and so the value, with it
  EXPECT_EQ(destroyed, (std::vector<int>{5, 0}));
}

TEST(Properties, AnOuterObjectMustAskForTheBaseInterface) {
  std::vector<int> destroyed;
  auto* outer = new Outer(&destroyed);
  // An outer object needs the part's own base pointer to control its lifetime. Any other interface
  // would delegate its counting back to the outer object, so the request is refused and no part is
  // created.
  EXPECT_EQ(outer->Aggregate(qvIProperties::kIID), KEL_E_INVALIDARG);
  EXPECT_EQ(outer->Inner(), nullptr);
  outer->Release();

  // Without one the object is its own controller.
  kelcore::InterfacePtr<qvIProperties> properties = MakeComponent<qvIProperties>(KEL_PROPERTIES_CONTRACTID);
  kelcore::InterfacePtr<qvIBase> base;
  ASSERT_EQ(properties->QueryInterface(qvIBase::kIID, base.ReceiveVoid()), KEL_OK);
  kelcore::InterfacePtr<qvIProperties> again;
  // Going to the base interface and back must lead to the same pointer.
  ASSERT_EQ(base->QueryInterface(qvIProperties::kIID, again.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(again.Get(), properties.Get());
}

}  // namespace

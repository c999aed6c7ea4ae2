/*
 * Covers the helpers that make services out of category entries, along with the category manager's
 * factory and the read-only and writable string objects. In the fixture tests, a category's entry
 * values are contract ids, which are looked up in the fake service manager; a service that also
 * observes is then told the topic. StartupService records those calls and counts its references,
 * so a test can see both who was notified and whether a reference was left over. The plain tests
 * at the end run without the fixture's fake services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/internal/fake_services.h"
#include "services/category_manager.h"
#include "values/supports_cstring.h"

namespace {

// A service that may observe; it records what it was told.
class StartupService final : public qvIObserver {
 public:
  explicit StartupService(bool observes) : m_observes(observes) {}
  // Answers for qvIObserver only if built to observe, so one class can play both kinds of service.
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIBase::kIID || (m_observes && iid == qvIObserver::kIID)) {
      AddRef();
      *out = static_cast<qvIObserver*>(this);
      return 0;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  // Never deletes: the objects are members of the fixture. The count starts at 0 and so shows just
  // the references others hold.
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  KEL_METHOD Observe(qvIBase* subject, const char* topic, const char16* data) override {
    // Builds a short record of the call: a null subject with empty data under topic "start" gives
    // "start empty".
    m_told.push_back(std::string(topic) + (subject ? " subject" : "") +
                     (data && !*data ? " empty" : " data?"));
    return 0;
  }
  bool m_observes;
  int m_refs = 0;
  std::vector<std::string> m_told;
};

class CategoryServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        kelcore::CategoryManagerConstructor(nullptr, qvICategoryManager::kIID, reinterpret_cast<void**>(&m_manager)),
        0);
  }
  void TearDown() override { m_manager->Release(); }
  // Kept out of SetUp so that a test can also run with a service manager that does not know the
  // category manager.
  void ProvideManager() { m_services.Add(KEL_CATEGORY_MANAGER_CONTRACTID, m_manager); }

  StartupService m_observing{true};
  StartupService m_plain{false};
  FakeServices m_services;  // released before the services above go
  qvICategoryManager* m_manager = nullptr;
};

}  // namespace

TEST_F(CategoryServices, EveryListedServiceIsMadeAndObserversAreTold) {
  ProvideManager();
  m_services.Add("@test/observing;1", &m_observing);
  m_services.Add("@test/plain;1", &m_plain);
  // The entry name is only a label; the value is the contract id to look up.
  m_manager->AddCategoryEntry("corix-startup", "one", "@test/observing;1", false, true, nullptr);
  m_manager->AddCategoryEntry("corix-startup", "two", "@test/plain;1", false, true, nullptr);

  EXPECT_EQ(kelcore::CreateServicesFromCategory("corix-startup", "corix-startup"), 0);
  EXPECT_EQ(m_observing.m_told, (std::vector<std::string>{"corix-startup empty"}));
  // Adding the service to the fake services took one reference, so 1 means the pass gave back all
  // of its own.
  EXPECT_EQ(m_observing.m_refs, 1) << "only the service manager keeps it";
  EXPECT_EQ(m_plain.m_refs, 1);

  // Without a topic the services are only made.
  EXPECT_EQ(kelcore::CreateServicesFromCategory("corix-startup", nullptr), 0);
  // The size is still 1 from the first pass, so nothing was told this time.
  EXPECT_EQ(m_observing.m_told.size(), 1u);
}

TEST_F(CategoryServices, AFailingEntryIsCountedAndThePassGoesOn) {
  ProvideManager();
  m_services.Add("@test/observing;1", &m_observing);
  // Names are enumerated in byte order, so "a-missing" fails before "b-present" is reached. The
  // second service is still told, and the failure shows only in the final status.
  m_manager->AddCategoryEntry("corix-autoregistration", "a-missing", "@test/none;1", false, true,
                              nullptr);
  m_manager->AddCategoryEntry("corix-autoregistration", "b-present", "@test/observing;1", false,
                              true, nullptr);
  EXPECT_EQ(kelcore::CreateServicesFromCategory("corix-autoregistration", "start"), KEL_E_FAIL);
  EXPECT_EQ(m_observing.m_told, (std::vector<std::string>{"start empty"}));
}

TEST_F(CategoryServices, EmptyCategoryAndMissingManager) {
  EXPECT_EQ(kelcore::CreateServicesFromCategory("corix-startup", "corix-startup"), KEL_E_CLASS_NOT_REGISTERED)
      << "the category manager's failure is returned";
  ProvideManager();
  // With the manager present, a category without entries is a success.
  EXPECT_EQ(kelcore::CreateServicesFromCategory("corix-startup", "corix-startup"), 0);
}

TEST_F(CategoryServices, ServiceNamedByAnEntry) {
  ProvideManager();
  m_services.Add("@test/plain;1", &m_plain);
  m_manager->AddCategoryEntry("component-loader", "application/x-test", "@test/plain;1", false,
                              true, nullptr);
  // The preset value shows that out is cleared even when the arguments are refused.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(kelcore::GetServiceFromCategory(nullptr, "e", qvIBase::kIID, &out), KEL_E_POINTER);
  EXPECT_EQ(out, nullptr);
  // The status of the failed entry lookup is passed on.
  EXPECT_EQ(kelcore::GetServiceFromCategory("component-loader", "application/x-none", qvIBase::kIID, &out),
            KEL_E_NOT_AVAILABLE);
  ASSERT_EQ(kelcore::GetServiceFromCategory("component-loader", "application/x-test", qvIBase::kIID, &out), 0);
  EXPECT_EQ(out, static_cast<qvIBase*>(&m_plain));
  // The call hands over a reference, which is returned here.
  static_cast<qvIBase*>(out)->Release();
  // The service is found but was built not to observe, so its own refusal of the interface comes
  // back.
  EXPECT_EQ(kelcore::GetServiceFromCategory("component-loader", "application/x-test", qvIObserver::kIID, &out),
            KEL_E_NOINTERFACE);
}

TEST(CategoryServicesWithoutManager, AreNotInitialised) {
  void* out = reinterpret_cast<void*>(1);
  // No service manager has been set up here, which gives a different status from one that merely
  // lacks the category manager.
  EXPECT_EQ(kelcore::GetServiceFromCategory("c", "e", qvIBase::kIID, &out), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(kelcore::CreateServicesFromCategory("c", "t"), KEL_E_NOT_INITIALIZED);
}

TEST(CategoryManagerFactory, MakesNewManagers) {
  qvIFactory* factory = nullptr;
  ASSERT_EQ(kelcore::NewCategoryManagerFactory(&factory), 0);
  EXPECT_EQ(factory->LockFactory(true), 0);
  EXPECT_EQ(factory->CreateInstance(nullptr, qvICategoryManager::kIID, nullptr), KEL_E_POINTER);
  void* a = nullptr;
  void* b = nullptr;
  // The factory merely serves as some non-null outer object; aggregation is refused and a stays
  // null.
  EXPECT_EQ(factory->CreateInstance(factory, qvICategoryManager::kIID, &a), KEL_E_NOAGGREGATION);
  EXPECT_EQ(a, nullptr);
  ASSERT_EQ(factory->CreateInstance(nullptr, qvICategoryManager::kIID, &a), 0);
  ASSERT_EQ(factory->CreateInstance(nullptr, qvIBase::kIID, &b), 0);
  EXPECT_NE(a, b);
  auto* first = static_cast<qvICategoryManager*>(a);
  first->AddCategoryEntry("c", "e", "v", false, false, nullptr);
  char* value = nullptr;
  qvICategoryManager* second = nullptr;
  static_cast<qvIBase*>(b)->QueryInterface(qvICategoryManager::kIID,
                                           reinterpret_cast<void**>(&second));
  // The entry was added to the first manager only, so its absence here shows that instances share
  // no state.
  EXPECT_EQ(second->GetCategoryEntry("c", "e", &value), KEL_E_NOT_AVAILABLE);
  second->Release();
  static_cast<qvIBase*>(b)->Release();
  EXPECT_EQ(first->Release(), 0u);
  // The count reaches 0 although LockFactory(true) was called, so the lock holds no reference to
  // the factory.
  EXPECT_EQ(factory->Release(), 0u);
}

TEST(SupportsCString, HoldsOneText) {
  void* out = nullptr;
  qvISupportsCString* unused = nullptr;
  // The outer pointer is not a real object. It must be refused for being non-null, before anything
  // is called on it.
  EXPECT_EQ(kelcore::SupportsCStringConstructor(reinterpret_cast<qvIBase*>(&unused), qvISupportsCString::kIID, &out),
            KEL_E_NOAGGREGATION);
  ASSERT_EQ(kelcore::SupportsCStringConstructor(nullptr, qvISupportsPrimitive::kIID, &out), 0);
  auto* primitive = static_cast<qvISupportsPrimitive*>(out);
  uint16 type = 0;
  EXPECT_EQ(primitive->GetType(&type), 0);
  EXPECT_EQ(type, KEL_SUPPORTS_CSTRING);
  qvISupportsCString* text = nullptr;
  ASSERT_EQ(primitive->QueryInterface(qvISupportsCString::kIID, reinterpret_cast<void**>(&text)), 0);
  // The reference gained through text keeps the object alive.
  primitive->Release();

  char* copy = nullptr;
  EXPECT_EQ(text->ToString(&copy), 0);
  // A new object holds an empty text, not a null one.
  EXPECT_STREQ(copy, "");
  KEL_Free(copy);
  qvStringContainer value;
  KEL_StringAlloc(&value, "hello", KEL_STRING_MEASURE, 0);
  EXPECT_EQ(text->SetData(&value), 0);
  // Overwriting the caller's container shows that the object kept its own text: GetData has to
  // bring back "hello" in place of "other".
  KEL_StringSetData(&value, "other", KEL_STRING_MEASURE);
  EXPECT_EQ(text->GetData(&value), 0);
  EXPECT_STREQ(KEL_StringGetBuffer(&value), "hello");
  EXPECT_EQ(text->ToString(&copy), 0);
  EXPECT_STREQ(copy, "hello");
  KEL_Free(copy);
  EXPECT_EQ(text->Release(), 0u);

  qvISupportsCString* fixed = nullptr;
  // The flag true makes the text fixed: SetData is refused below and "entry" stays.
  ASSERT_EQ(kelcore::NewSupportsCString("entry", true, &fixed), 0);
  EXPECT_EQ(fixed->SetData(&value), KEL_E_NOTIMPL);
  EXPECT_EQ(fixed->ToString(nullptr), KEL_E_POINTER);
  EXPECT_EQ(fixed->GetType(nullptr), KEL_E_POINTER);
  EXPECT_EQ(fixed->ToString(&copy), 0);
  EXPECT_STREQ(copy, "entry");
  KEL_Free(copy);
  fixed->Release();
  KEL_StringFree(&value);
}

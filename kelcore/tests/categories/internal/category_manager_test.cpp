/*
 * Exercises the category manager, which maps a category and an entry name to a text value, through
 * its public interface. The fixture makes a new manager for each test, and its helpers turn values
 * and enumerators into plain strings and vectors that can be compared, giving back each reference
 * and copy on the way. The tests cover replacing, persistent values, enumeration order, the shared
 * empty enumerator and adding from two threads. The last one puts an observer service behind the
 * fake services and compares the notifications, written out as lines of text, with the expected
 * list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/internal/fake_services.h"
#include "runtime/test_support.h"
#include "threads/test_runnable.h"
#include "services/category_manager.h"
#include "collections/empty_enumerator.h"
#include "services/observer_service.h"

namespace {

using Names = std::vector<std::string>;

// The element stays the caller's to release; only the reference gained by the query and the copied
// text are given back here. Failures come back as marker texts, so they show up in a comparison of
// names instead of stopping the test.
std::string TextOf(qvIBase* element) {
  qvISupportsCString* text = nullptr;
  if (!element || element->QueryInterface(qvISupportsCString::kIID,
                                          reinterpret_cast<void**>(&text)) != 0) {
    return "(not a string)";
  }
  char* copy = nullptr;
  text->ToString(&copy);
  std::string out = copy ? copy : "(null)";
  KEL_Free(copy);
  text->Release();
  return out;
}

// Every element of a qvIEnumerator of supports-cstring objects.
Names Drain(qvIEnumerator* e) {
  Names names;
  bool more = false;
  while (e->HasMoreElements(&more) == 0 && more) {
    qvIBase* element = nullptr;
    EXPECT_EQ(e->GetNext(&element), 0);
    names.push_back(TextOf(element));
    // GetNext hands over a reference, so it is dropped once the text has been copied out.
    if (element) element->Release();
  }
  return names;
}

// Tests reach the manager through m_manager, whose one reference belongs to the fixture. A test
// that takes further references must release them itself.
class CategoryManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        kelcore::CategoryManagerConstructor(nullptr, qvICategoryManager::kIID, reinterpret_cast<void**>(&m_manager)),
        0);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and the pointer may then still be
    // null.
    if (m_manager) m_manager->Release();
  }

  // Checks the status against expected and frees the returned copy. Where the lookup fails and
  // leaves value null the result is an empty string, so calls that expect a failure can ignore it.
  std::string Value(const char* category, const char* entry, qvresult expected = 0) {
    char* value = nullptr;
    EXPECT_EQ(m_manager->GetCategoryEntry(category, entry, &value), expected);
    std::string out = value ? value : "";
    KEL_Free(value);
    return out;
  }
  // Gives the entry names, not their values, in the order the enumerator delivers them.
  Names Entries(const char* category) {
    qvIEnumerator* e = nullptr;
    EXPECT_EQ(m_manager->EnumerateCategory(category, &e), 0);
    // A failed expectation does not end the helper, so a null enumerator must be caught before
    // Drain uses it.
    if (!e) return {};
    Names names = Drain(e);
    e->Release();
    return names;
  }
  Names Categories() {
    qvIEnumerator* e = nullptr;
    EXPECT_EQ(m_manager->EnumerateCategories(&e), 0);
    if (!e) return {};
    Names names = Drain(e);
    e->Release();
    return names;
  }

  qvICategoryManager* m_manager = nullptr;
};

}  // namespace

TEST_F(CategoryManager, AddReplaceAndGet) {
  // The first flag asks for a persistent entry, the second allows an existing value to be
  // replaced.
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", "e", "one", false, false, nullptr), 0);
  EXPECT_EQ(Value("cat", "e"), "one");
  // Without the replace flag a second add is refused and the first value stays.
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", "e", "two", false, false, nullptr),
            KEL_E_INVALIDARG);
  EXPECT_EQ(Value("cat", "e"), "one");
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", "e", "two", false, true, nullptr), 0);
  EXPECT_EQ(Value("cat", "e"), "two");

  // A missing entry and a missing category give the same status.
  Value("cat", "missing", KEL_E_NOT_AVAILABLE);
  Value("no-such-category", "e", KEL_E_NOT_AVAILABLE);
  char* value = nullptr;
  // "cat" and "e" exist at this point, so these failures can come only from the null argument.
  EXPECT_EQ(m_manager->GetCategoryEntry(nullptr, "e", &value), KEL_E_POINTER);
  EXPECT_EQ(m_manager->GetCategoryEntry("cat", nullptr, &value), KEL_E_POINTER);
  EXPECT_EQ(m_manager->GetCategoryEntry("cat", "e", nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_manager->AddCategoryEntry(nullptr, "e", "v", false, true, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", nullptr, "v", false, true, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", "e", nullptr, false, true, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_manager->DeleteCategoryEntry(nullptr, "e", true), KEL_E_POINTER);
  EXPECT_EQ(m_manager->DeleteCategoryEntry("cat", nullptr, true), KEL_E_POINTER);
  EXPECT_EQ(m_manager->DeleteCategory(nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_manager->EnumerateCategory(nullptr, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_manager->EnumerateCategories(nullptr), KEL_E_POINTER);
}

TEST_F(CategoryManager, PersistentEntriesKeepTheirNameWhenDeleted) {
  // A persistent add sets two values, the persistent one and the plain one that lookups read. A
  // plain add sets only the second.
  ASSERT_EQ(m_manager->AddCategoryEntry("cat", "kept", "v", true, false, nullptr), 0);
  ASSERT_EQ(m_manager->AddCategoryEntry("cat", "plain", "v", false, false, nullptr), 0);
  // Deleting with false drops the plain value alone. "kept" still has its persistent value and so
  // stays listed, while "plain" has nothing left and disappears.
  EXPECT_EQ(m_manager->DeleteCategoryEntry("cat", "kept", false), 0);
  EXPECT_EQ(m_manager->DeleteCategoryEntry("cat", "plain", false), 0);
  EXPECT_EQ(Entries("cat"), (Names{"kept"}));
  Value("cat", "kept", KEL_E_NOT_AVAILABLE);

  // The persistent value still blocks a persistent add, not a plain one.
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", "kept", "w", true, false, nullptr),
            KEL_E_INVALIDARG);
  EXPECT_EQ(m_manager->AddCategoryEntry("cat", "kept", "w", false, false, nullptr), 0);
  EXPECT_EQ(Value("cat", "kept"), "w");

  // With true the persistent value goes too, and the name with it.
  EXPECT_EQ(m_manager->DeleteCategoryEntry("cat", "kept", true), 0);
  EXPECT_TRUE(Entries("cat").empty());
  // Deleting from a category that does not exist counts as success.
  EXPECT_EQ(m_manager->DeleteCategoryEntry("unknown", "kept", true), 0);
}

TEST_F(CategoryManager, EnumeratesNamesInByteOrder) {
  // Added out of order on purpose. By byte value B is 0x42, _ is 0x5F, a is 0x61 and b is 0x62,
  // and "a" comes before the longer "ab".
  for (const char* name : {"b", "a", "B", "ab", "_"}) {
    ASSERT_EQ(m_manager->AddCategoryEntry("cat", name, "v", false, false, nullptr), 0);
  }
  EXPECT_EQ(Entries("cat"), (Names{"B", "_", "a", "ab", "b"}));

  qvIEnumerator* e = nullptr;
  ASSERT_EQ(m_manager->EnumerateCategory("cat", &e), 0);
  qvIUTF8StringEnumerator* texts = nullptr;
  // The same enumerator also hands out its names as text, without a string object for each.
  ASSERT_EQ(e->QueryInterface(qvIUTF8StringEnumerator::kIID, reinterpret_cast<void**>(&texts)), 0);
  qvStringContainer name;
  // The container must be valid before GetNext stores into it; null data makes it empty.
  KEL_StringAlloc(&name, nullptr, 0, 0);
  Names viaTexts;
  bool more = false;
  while (texts->HasMore(&more) == 0 && more) {
    ASSERT_EQ(texts->GetNext(&name), 0);
    viaTexts.push_back(KEL_StringGetBuffer(&name));
  }
  EXPECT_EQ(viaTexts, (Names{"B", "_", "a", "ab", "b"}));
  EXPECT_EQ(texts->GetNext(&name), KEL_E_FAIL);
  // The preset value shows that a failing GetNext clears its out parameter.
  qvIBase* element = reinterpret_cast<qvIBase*>(1);
  EXPECT_EQ(e->GetNext(&element), KEL_E_FAIL);  // the two views share one position
  EXPECT_EQ(element, nullptr);
  KEL_StringFree(&name);
  texts->Release();
  e->Release();

  // A snapshot: later changes do not show in an enumerator made before.
  ASSERT_EQ(m_manager->EnumerateCategory("cat", &e), 0);
  m_manager->DeleteCategory("cat");
  EXPECT_EQ(Drain(e).size(), 5u);
  e->Release();
}

TEST_F(CategoryManager, UnknownCategoryGivesTheSharedEmptyEnumerator) {
  qvIEnumerator* a = nullptr;
  qvIEnumerator* b = nullptr;
  ASSERT_EQ(m_manager->EnumerateCategory("unknown", &a), 0);
  ASSERT_EQ(m_manager->EnumerateCategory("other", &b), 0);
  // Two different unknown names lead to the same object.
  EXPECT_EQ(a, b);
  bool more = true;
  EXPECT_EQ(a->HasMoreElements(&more), 0);
  EXPECT_FALSE(more);
  qvIBase* element = nullptr;
  // Reading past the end gives KEL_E_UNEXPECTED here, whereas the enumerator of a real category
  // gives KEL_E_FAIL.
  EXPECT_EQ(a->GetNext(&element), KEL_E_UNEXPECTED);
  // Two references have already been handed out, so a real count would now be 3. The fixed answers
  // 2 and 1 show that the object does not count.
  EXPECT_EQ(a->AddRef(), 2u);
  EXPECT_EQ(a->Release(), 1u);
  qvIUTF8StringEnumerator* texts = nullptr;
  ASSERT_EQ(a->QueryInterface(qvIUTF8StringEnumerator::kIID, reinterpret_cast<void**>(&texts)), 0);
  EXPECT_EQ(texts->HasMore(&more), 0);
  EXPECT_FALSE(more);
  qvIStringEnumerator* wide = nullptr;
  ASSERT_EQ(a->QueryInterface(qvIStringEnumerator::kIID, reinterpret_cast<void**>(&wide)), 0);
  qvWStringContainer w;
  EXPECT_EQ(wide->GetNext(&w), KEL_E_UNEXPECTED);
  a->Release();
  b->Release();
  // This drops the shared object itself, so it has to follow the last use of a, b and the other
  // views of it.
  kelcore::DeleteEmptyEnumerator();
}

TEST_F(CategoryManager, CategoriesWithoutEntriesAreNotListed) {
  m_manager->AddCategoryEntry("first", "e", "v", false, false, nullptr);
  m_manager->AddCategoryEntry("second", "e", "v", false, false, nullptr);
  m_manager->AddCategoryEntry("third", "x", "v", false, false, nullptr);
  m_manager->AddCategoryEntry("third", "y", "v", false, false, nullptr);
  // "first" loses its only entry and "third" is cleared as a whole, which leaves "second" as the
  // one category listed.
  m_manager->DeleteCategoryEntry("first", "e", false);
  EXPECT_EQ(m_manager->DeleteCategory("third"), 0);
  EXPECT_EQ(m_manager->DeleteCategory("never-made"), 0);
  EXPECT_EQ(Categories(), (Names{"second"}));
  EXPECT_TRUE(Entries("third").empty());
  // An emptied category takes entries again.
  EXPECT_EQ(m_manager->AddCategoryEntry("third", "z", "v", false, false, nullptr), 0);
  EXPECT_EQ(Entries("third"), (Names{"z"}));
}

TEST_F(CategoryManager, EntriesAddedFromTwoThreadsAllArrive) {
  const int kEach = 200;
  qvICategoryManager* manager = m_manager;
  // Each thread writes to the common category and to one named after its prefix. The prefix also
  // keeps the names apart: a0 to a199 and b0 to b199 make 400 entries in "shared".
  auto adder = [manager](const char* prefix) {
    return [manager, prefix] {
      for (int i = 0; i < kEach; ++i) {
        std::string name = prefix + std::to_string(i);
        manager->AddCategoryEntry("shared", name.c_str(), "value", false, false, nullptr);
        manager->AddCategoryEntry(prefix, name.c_str(), name.c_str(), true, false, nullptr);
      }
    };
  };
  TestRunnable a(adder("a")), b(adder("b"));
  qvIThread* ta = nullptr;
  qvIThread* tb = nullptr;
  ASSERT_EQ(KEL_StartThread(&ta, &a, 0, KEL_JOINABLE_THREAD, 1, 1), 0);
  ASSERT_EQ(KEL_StartThread(&tb, &b, 0, KEL_JOINABLE_THREAD, 1, 1), 0);
  // Both joins must come before the counts, and before the runnables on this stack go away.
  EXPECT_EQ(ta->Join(), 0);
  EXPECT_EQ(tb->Join(), 0);
  ta->Release();
  tb->Release();
  EXPECT_EQ(Entries("shared").size(), size_t(2 * kEach));
  EXPECT_EQ(Entries("a").size(), size_t(kEach));
  // The entry was added as persistent, yet an ordinary lookup finds it.
  EXPECT_EQ(Value("b", "b123"), "b123");
}

namespace {

// Records the category notifications it is told.
class CategoryWatcher final : public qvIObserver {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIObserver::kIID || iid == qvIBase::kIID) {
      *out = static_cast<qvIObserver*>(this);
      return 0;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // The watcher lives on the test's stack, so its count is fixed and a release can never delete
  // it. QueryInterface can therefore skip AddRef.
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  // Writes one line of topic, subject and data, such as "corix-category-entry-added e cat", where
  // e is the entry and cat the category.
  KEL_METHOD Observe(qvIBase* subject, const char* topic, const char16* data) override {
    std::string line = topic;
    line += " ";
    qvISupportsCString* text = nullptr;
    if (subject &&
        subject->QueryInterface(qvISupportsCString::kIID, reinterpret_cast<void**>(&text)) == 0) {
      line += TextOf(subject);
      qvStringContainer other;
      KEL_StringAlloc(&other, "changed", KEL_STRING_MEASURE, 0);
      // The subject must be read-only. If it took the new text, the extra words would make the
      // final comparison fail.
      if (text->SetData(&other) != KEL_E_NOTIMPL) line += " (writable!)";
      KEL_StringFree(&other);
      text->Release();
    } else {
      // A cleared category has the manager as its subject. The comparison is by pointer, so
      // m_manager must hold what the manager answers for qvIBase.
      line += subject == m_manager ? "manager" : "?";
    }
    line += " ";
    // Cutting each unit to one char is enough for the ASCII category names used here.
    for (const char16* p = data; p && *p; ++p) line += static_cast<char>(*p);
    m_lines.push_back(line);
    return 0;
  }
  qvIBase* m_manager = nullptr;
  Names m_lines;
};

}  // namespace

TEST_F(CategoryManager, ChangesAreToldToObservers) {
  CategoryWatcher watcher;
  FakeServices services;
  qvIObserverService* observers = nullptr;
  ASSERT_EQ(
      kelcore::ObserverServiceConstructor(nullptr, qvIObserverService::kIID, reinterpret_cast<void**>(&observers)), 0);
  services.Add(KEL_OBSERVER_SERVICE_CONTRACTID, observers);
  for (const char* topic : {"corix-category-entry-added", "corix-category-entry-removed",
                            "corix-category-cleared"}) {
    observers->AddObserver(&watcher, topic, false);
  }
  m_manager->QueryInterface(qvIBase::kIID, reinterpret_cast<void**>(&watcher.m_manager));
  // The watcher only compares the pointer, and the fixture's reference keeps the manager alive, so
  // the extra one is returned at once.
  m_manager->Release();

  m_manager->AddCategoryEntry("cat", "e", "v", false, false, nullptr);
  m_manager->AddCategoryEntry("cat", "e", "w", false, false, nullptr);  // refused: not told
  m_manager->DeleteCategoryEntry("cat", "e", true);
  m_manager->DeleteCategoryEntry("cat", "absent", true);  // told all the same
  m_manager->DeleteCategoryEntry("unknown", "e", true);   // no such category: not told
  // The category has no entries left by now, but it still exists, so clearing it is told.
  m_manager->DeleteCategory("cat");
  EXPECT_EQ(watcher.m_lines, (Names{"corix-category-entry-added e cat",
                                    "corix-category-entry-removed e cat",
                                    "corix-category-entry-removed absent cat",
                                    "corix-category-cleared manager cat"}));
  observers->Release();
  // The fake services release the observer service before the watcher goes.
}

// The atom table: identity by text, the three kinds of atom, their texts,
// the atom service and the table's end at shutdown.
#include "services/atom_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "services/atom_service.h"
#include "kelcore.h"

namespace {

// A caller's 8-bit or 16-bit container for the duration of a test.
struct Text8 {
  qvStringContainer c;
  explicit Text8(const char* s = "") { KEL_StringAlloc(&c, s, KEL_STRING_MEASURE, 0); }
  ~Text8() { KEL_StringFree(&c); }
  std::string str() const { return std::string(c.m_data, c.m_length); }
};
struct Text16 {
  qvWStringContainer c;
  explicit Text16(const char16* s = L"") { KEL_WStringAlloc(&c, s, KEL_STRING_MEASURE, 0); }
  ~Text16() { KEL_WStringFree(&c); }
  std::wstring str() const { return std::wstring(c.m_data, c.m_length); }
};

bool IsPermanent(qvIAtom* atom) {
  // Permanent and static atoms answer 2 and 1 however often they are called;
  // the calls are balanced, so a counted atom keeps its count.
  const uint32 first = atom->AddRef();
  const uint32 second = atom->AddRef();
  const uint32 third = atom->Release();
  const uint32 fourth = atom->Release();
  return first == 2 && second == 2 && third == 1 && fourth == 1;
}

TEST(AtomTable, SameTextGivesSameAtomAndCaseMatters) {
  qvIAtom* a = kelcore::AtomFor("same-text");
  qvIAtom* b = kelcore::AtomFor("same-text");
  qvIAtom* upper = kelcore::AtomFor("Same-Text");
  ASSERT_TRUE(a && b && upper);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, upper);
  // A copy of the text finds the same atom: identity is by bytes, not pointer.
  std::string copy = "same-";
  copy += "text";
  qvIAtom* c = kelcore::AtomFor(copy.c_str());
  EXPECT_EQ(a, c);
  c->Release();
  upper->Release();
  b->Release();
  a->Release();
}

TEST(AtomTable, DynamicAtomIsRemovedAtItsLastRelease) {
  const uint32 before = kelcore::AtomTableEntryCount();
  qvIAtom* atom = kelcore::AtomFor("dynamic-one");
  ASSERT_TRUE(atom);
  EXPECT_EQ(before + 1, kelcore::AtomTableEntryCount());
  EXPECT_EQ(2u, atom->AddRef());
  EXPECT_EQ(1u, atom->Release());
  EXPECT_EQ(before + 1, kelcore::AtomTableEntryCount());
  EXPECT_EQ(0u, atom->Release());
  EXPECT_EQ(before, kelcore::AtomTableEntryCount());

  // A new request makes a fresh atom with its own count.
  qvIAtom* again = kelcore::AtomFor("dynamic-one");
  ASSERT_TRUE(again);
  EXPECT_EQ(2u, again->AddRef());
  EXPECT_EQ(1u, again->Release());
  EXPECT_EQ(0u, again->Release());
  EXPECT_EQ(before, kelcore::AtomTableEntryCount());
}

TEST(AtomTable, PermanentRequestTurnsADynamicAtomPermanentInPlace) {
  qvIAtom* dynamic = kelcore::AtomFor("becomes-permanent");
  ASSERT_TRUE(dynamic);
  EXPECT_FALSE(IsPermanent(dynamic));
  qvIAtom* permanent = kelcore::PermanentAtomFor("becomes-permanent");
  EXPECT_EQ(dynamic, permanent);
  EXPECT_TRUE(IsPermanent(dynamic));
  // The holder's own release no longer frees it.
  const uint32 count = kelcore::AtomTableEntryCount();
  dynamic->Release();
  dynamic->Release();
  EXPECT_EQ(count, kelcore::AtomTableEntryCount());
  EXPECT_EQ(permanent, kelcore::AtomFor("becomes-permanent"));

  qvIAtom* fresh = kelcore::PermanentAtomFor("permanent-from-start");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(IsPermanent(fresh));
  EXPECT_EQ(fresh, kelcore::AtomFor("permanent-from-start"));
}

TEST(AtomTable, StaticAtomsAreTheCallersTextsAndTakeOverHeapAtoms) {
  static const char kKey[] = "CurProcD";
  static const char kHeld[] = "held-before-static";
  qvIAtom* held = kelcore::AtomFor(kHeld);
  ASSERT_TRUE(held);

  qvIAtom* keyAtom = nullptr;
  qvIAtom* heldAtom = nullptr;
  const kelcore::StaticAtomEntry rows[] = {{kKey, &keyAtom}, {kHeld, &heldAtom}};
  EXPECT_EQ(KEL_OK, kelcore::AddStaticAtoms(rows, 2));
  ASSERT_TRUE(keyAtom);

  // The static record answers for its text and points at the constant text.
  EXPECT_EQ(keyAtom, kelcore::AtomFor("CurProcD"));
  const char* text = nullptr;
  EXPECT_EQ(KEL_OK, keyAtom->GetUTF8String(&text));
  EXPECT_EQ(kKey, text);
  EXPECT_TRUE(IsPermanent(keyAtom));

  // A text that already had a heap atom keeps that atom, now permanent.
  EXPECT_EQ(held, heldAtom);
  EXPECT_TRUE(IsPermanent(held));
  const char* heldText = nullptr;
  held->GetUTF8String(&heldText);
  EXPECT_NE(kHeld, heldText);
  EXPECT_STREQ(kHeld, heldText);

  // Registering again changes nothing.
  qvIAtom* second = nullptr;
  const kelcore::StaticAtomEntry again[] = {{kKey, &second}};
  kelcore::AddStaticAtoms(again, 1);
  EXPECT_EQ(keyAtom, second);
}

TEST(AtomTable, TextsAndComparisons) {
  const char* utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e-\xCE\xA9-\xF0\x9F\x98\x80";  // Grüße-Ω-U+1F600
  const char16* utf16 = L"Gr\u00FC\u00DFe-\u03A9-\xD83D\xDE00";
  qvIAtom* atom = kelcore::AtomFor(utf8);
  ASSERT_TRUE(atom);

  Text16 wide(L"left over");
  EXPECT_EQ(KEL_OK, atom->ToString(&wide.c));
  EXPECT_EQ(std::wstring(utf16), wide.str());

  Text8 narrow("left over");
  EXPECT_EQ(KEL_OK, atom->ToUTF8String(&narrow.c));
  EXPECT_EQ(std::string(utf8), narrow.str());

  struct Case16 {
    const char16* text;
    bool equal;
  } cases16[] = {{utf16, true},
                 {L"gr\u00FC\u00DFe-\u03A9-\xD83D\xDE00", false},
                 {L"Gr\u00FC\u00DFe-\u03A9-", false},
                 {L"", false}};
  for (const Case16& c : cases16) {
    Text16 t(c.text);
    bool out = !c.equal;
    EXPECT_EQ(KEL_OK, atom->Equals(&t.c, &out));
    EXPECT_EQ(c.equal, out) << testing::PrintToString(std::wstring(c.text));
  }

  struct Case8 {
    const char* text;
    bool equal;
  } cases8[] = {{utf8, true},
                {"Gr\xC3\xBC\xC3\x9F"
                 "e",
                 false},
                {"", false}};
  for (const Case8& c : cases8) {
    Text8 t(c.text);
    bool out = !c.equal;
    EXPECT_EQ(KEL_OK, atom->EqualsUTF8(&t.c, &out));
    EXPECT_EQ(c.equal, out) << c.text;
  }
  atom->Release();
}

TEST(AtomService, ConstructorAndLookups) {
  struct Outer : qvIBase {
    KEL_METHOD QueryInterface(const qvID&, void**) override { return KEL_E_NOINTERFACE; }
    KEL_METHOD_(uint32) AddRef() override { return 1; }
    KEL_METHOD_(uint32) Release() override { return 1; }
  } outer;
  qvIAtomService* service = reinterpret_cast<qvIAtomService*>(1);
  EXPECT_EQ(KEL_E_NOAGGREGATION,
            kelcore::AtomServiceConstructor(&outer, qvIAtomService::kIID, reinterpret_cast<void**>(&service)));
  EXPECT_EQ(nullptr, service);
  EXPECT_EQ(KEL_E_NOINTERFACE,
            kelcore::AtomServiceConstructor(nullptr, qvIAtom::kIID, reinterpret_cast<void**>(&service)));
  ASSERT_EQ(KEL_OK, kelcore::AtomServiceConstructor(nullptr, qvIAtomService::kIID, reinterpret_cast<void**>(&service)));
  ASSERT_TRUE(service);

  qvIAtom* byService = nullptr;
  ASSERT_EQ(KEL_OK, service->GetAtom(L"service-\u03A9", &byService));
  qvIAtom* direct = kelcore::AtomFor("service-\xCE\xA9");
  EXPECT_EQ(direct, byService);
  EXPECT_FALSE(IsPermanent(byService));
  direct->Release();

  qvIAtom* permanent = nullptr;
  ASSERT_EQ(KEL_OK, service->GetPermanentAtom(L"service-\u03A9", &permanent));
  EXPECT_EQ(byService, permanent);
  EXPECT_TRUE(IsPermanent(permanent));

  EXPECT_EQ(KEL_E_POINTER, service->GetAtom(L"x", nullptr));
  service->Release();
}

TEST(AtomTable, ShutdownLeavesHeldDynamicAtomsToTheirHolders) {
  qvIAtom* held = kelcore::AtomFor("held-over-shutdown");
  qvIAtom* permanent = kelcore::PermanentAtomFor("permanent-over-shutdown");
  ASSERT_TRUE(held && permanent);
  kelcore::AtomTableShutdown();
  EXPECT_EQ(0u, kelcore::AtomTableEntryCount());

  // The held atom still works; a new table makes a new atom for its text,
  // and releasing the old one leaves the new one's entry alone.
  const char* text = nullptr;
  EXPECT_EQ(KEL_OK, held->GetUTF8String(&text));
  EXPECT_STREQ("held-over-shutdown", text);
  qvIAtom* fresh = kelcore::AtomFor("held-over-shutdown");
  ASSERT_TRUE(fresh);
  EXPECT_NE(held, fresh);
  EXPECT_EQ(0u, held->Release());
  EXPECT_EQ(1u, kelcore::AtomTableEntryCount());
  qvIAtom* same = kelcore::AtomFor("held-over-shutdown");
  EXPECT_EQ(fresh, same);
  same->Release();
  EXPECT_EQ(0u, fresh->Release());
  EXPECT_EQ(0u, kelcore::AtomTableEntryCount());
}

TEST(AtomTable, ConcurrentRequestsAndReleasesOfOneText) {
  const int kThreads = 4;
  const int kRounds = 20000;
  std::atomic<int> finished{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  qvIAtom* anchor = kelcore::AtomFor("shared-by-threads-anchor");
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        qvIAtom* atom = kelcore::AtomFor("shared-by-threads");
        const char* text = nullptr;
        if (!atom || atom->GetUTF8String(&text) != KEL_OK ||
            std::string(text) != "shared-by-threads")
          mismatches++;
        if (atom) atom->Release();
      }
      finished++;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (finished < kThreads && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (finished < kThreads) {
    // Left behind, never detached: the runtime may hand a record of a thread
    // that has just returned to the next thread it starts (bounded.h).
    for (std::thread& t : threads) new std::thread(std::move(t));
    FAIL() << "threads did not finish in time";
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, mismatches.load());
  // Only the anchor is left of the two texts.
  qvIAtom* probe = kelcore::AtomFor("shared-by-threads");
  EXPECT_EQ(2u, probe->AddRef());
  probe->Release();
  probe->Release();
  anchor->Release();
}

}  // namespace

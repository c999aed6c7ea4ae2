// The repository change listener on real windows: changes of a real
// repository reach the window's own thread and every reference is
// returned; a forged WM_REPOSITORYDELTA, a null delta and a window-less
// listener do nothing; deltas still queued when the window goes are freed;
// the window stops listening when it is destroyed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app_environment.h"
#include "pump.h"
#include "repository_change_listener.h"
#include "shell_messages.h"
#include "test_repository.h"
#include "winkit/message_map.h"
#include "winkit/posted_records.h"
#include "winkit/window_impl.h"

namespace {

using tovemo::WM_REPOSITORYDELTA;

// A delta that only counts its references; every other call fails.
class CountedDelta final : public repos::IRepositoryDelta {
 public:
  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    if (out) *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(++m_refs); }
  // Reaching zero deletes nothing, so a delta can live on the test's stack and its count can be
  // read at any time. The count starts at 1, the test's own reference; anything above that is held
  // by the code under test.
  KEL_METHOD_(uint32) Release() override { return static_cast<uint32>(--m_refs); }
  KEL_METHOD GetCategoryDeltas(uint32*, repos::ICategoryDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAddedCategoryDeltas(uint32*, repos::ICategoryDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetRemovedCategoryDeltas(uint32*, repos::ICategoryDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetChangedCategoryDeltas(uint32*, repos::ICategoryDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAlbumDeltas(uint32*, repos::IAlbumDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAddedAlbumDeltas(uint32*, repos::IAlbumDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetRemovedAlbumDeltas(uint32*, repos::IAlbumDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetChangedAlbumDeltas(uint32*, repos::IAlbumDelta***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategoryDelta(int64, repos::ICategoryDelta**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAlbumDelta(int64, repos::IAlbumDelta**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetPictureDelta(int64, repos::IPictureDelta**) override { return KEL_E_NOTIMPL; }
  std::atomic<int> m_refs{1};
};

// A window that is its own listener: OnRepositoryChange posts a message, and the chained
// ProcessRepositoryChange later hands the delta to HandleRepositoryChange. The overrides only
// record what passes and switch in the awkward cases.
class ListeningWindow : public winkit::WindowImpl<ListeningWindow>, public tovemo::RepositoryChangeListener {
 public:
  ListeningWindow() : RepositoryChangeListener(apptest::Host()) {}
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoTestListeningWindow"}; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // The listener's entry comes first and has to leave messages that aren't its own unhandled, or
    // OnCreate below would never run; m_created shows that it did.
    static const winkit::MessageEntry<ListeningWindow> map[] = {
        winkit::Chain(&ListeningWindow::ProcessRepositoryChange),
        winkit::OnMessage(WM_CREATE, &ListeningWindow::OnCreate),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

  // Answering null while the real window still exists lets a test play the window-less case and
  // then go back to normal.
  HWND GetWindow() override { return m_answerWindow ? Handle() : nullptr; }
  void HandleRepositoryChange(repos::IRepositoryDelta* delta) override {
    m_threads.push_back(GetCurrentThreadId());
    // The pointer is kept without a reference, so it may outlive its delta. The tests count and
    // compare these pointers and must not call through them.
    m_deltas.push_back(delta);
    // Thrown after both records are made, so a test can see that the delta arrived and also that
    // its reference came back.
    if (m_throwing) throw std::runtime_error("handler failure");
  }
  KEL_METHOD OnRepositoryChange(repos::IRepositoryDelta* delta) override {
    // Counted where the change comes in, on the caller's thread and before anything is posted,
    // which is why the counter is atomic while the vectors are plain.
    ++m_calls;
    return RepositoryChangeListener::OnRepositoryChange(delta);
  }
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&) {
    m_created = true;
    return 0;
  }

  // A message-only window is never shown but still receives posted messages, which is all the
  // listener needs.
  HWND Make() { return Create(HWND_MESSAGE, nullptr, L"", 0); }

  bool m_answerWindow = true;
  bool m_throwing = false;
  bool m_created = false;
  std::atomic<int> m_calls{0};
  std::vector<DWORD> m_threads;
  std::vector<repos::IRepositoryDelta*> m_deltas;
};

// The condition is never true, so this pumps for its whole time limit. It serves checks that
// something does not happen, where there is no event to wait for.
void Pump() {
  testsupport::PumpUntil([] { return false; }, 50);
}

TEST(RepositoryChangeListener, RealChangesReachTheWindowThreadAndEveryReferenceReturns) {
  apptest::TestRepository repository;
  ListeningWindow first, second;
  ASSERT_NE(first.Make(), nullptr);
  ASSERT_NE(second.Make(), nullptr);
  EXPECT_TRUE(first.m_created) << "the chain passes WM_CREATE on";

  repository.MakeCategory("Holidays");
  repository.MakeCategory("Family");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return first.m_deltas.size() >= 2 && second.m_deltas.size() >= 2; }, 10000));
  for (DWORD thread : first.m_threads) EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_EQ(first.m_deltas, second.m_deltas) << "each window gets its own message for the same change";
  EXPECT_EQ(winkit::PostedRecordCount(), 0u);

  // Destroyed: unregistered, so no further change reaches it.
  int calls = first.m_calls;
  DestroyWindow(first.Handle());
  repository.MakeCategory("Work");
  // The second window is the signal that the change was delivered; only after that does an
  // unchanged call count for the first window mean something.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return second.m_deltas.size() >= 3; }, 10000));
  EXPECT_EQ(first.m_calls, calls);
  DestroyWindow(second.Handle());
}

TEST(RepositoryChangeListener, ForgedNullAndWindowlessDeltasDoNothing) {
  ListeningWindow window;
  ASSERT_NE(window.Make(), nullptr);
  CountedDelta forged;
  // Another sender's pointer: never touched, never released.
  ASSERT_TRUE(PostMessageW(window.Handle(), WM_REPOSITORYDELTA, 0, reinterpret_cast<LPARAM>(&forged)));
  // This number is not the address of any delta, so the handler has to reject the value without
  // reading through it.
  ASSERT_TRUE(PostMessageW(window.Handle(), WM_REPOSITORYDELTA, 0, 0x12345678));
  EXPECT_EQ(window.OnRepositoryChange(nullptr), KEL_OK);
  Pump();
  EXPECT_TRUE(window.m_deltas.empty());
  EXPECT_EQ(forged.m_refs, 1);

  // No window: nothing posted, no reference taken.
  CountedDelta delta;
  window.m_answerWindow = false;
  EXPECT_EQ(window.OnRepositoryChange(&delta), KEL_OK);
  EXPECT_EQ(delta.m_refs, 1);
  EXPECT_EQ(winkit::PostedRecordCount(), 0u);

  // A handler that throws still returns the message's reference.
  window.m_answerWindow = true;
  window.m_throwing = true;
  EXPECT_EQ(window.OnRepositoryChange(&delta), KEL_OK);
  // One reference is the test's and one belongs to the queued message; the pump below must bring
  // the count back to 1 although the handler throws.
  EXPECT_EQ(delta.m_refs, 2);
  Pump();
  ASSERT_EQ(window.m_deltas.size(), 1u);
  EXPECT_EQ(delta.m_refs, 1);
  DestroyWindow(window.Handle());
}

TEST(RepositoryChangeListener, DeltasQueuedAtDestructionAreReleased) {
  CountedDelta delta, other;
  {
    ListeningWindow window;
    ASSERT_NE(window.Make(), nullptr);
    EXPECT_EQ(window.OnRepositoryChange(&delta), KEL_OK);
    EXPECT_EQ(window.OnRepositoryChange(&delta), KEL_OK);
    EXPECT_EQ(window.OnRepositoryChange(&other), KEL_OK);
    EXPECT_EQ(delta.m_refs, 3) << "the same delta twice: two messages, two references";
    EXPECT_EQ(other.m_refs, 2);
    // No messages are pumped between the posts and this call, so all three are still queued. The
    // counts are checked straight after it, which means the references must be returned during
    // destruction and not by a later dispatch.
    DestroyWindow(window.Handle());
    EXPECT_EQ(delta.m_refs, 1);
    EXPECT_EQ(other.m_refs, 1);
    EXPECT_TRUE(window.m_deltas.empty());
    // Posting to the gone window fails and takes nothing.
    EXPECT_EQ(window.OnRepositoryChange(&delta), KEL_OK);
    EXPECT_EQ(delta.m_refs, 1);
  }
  // Pumping once more after the window object is gone shows that no left-over message releases a
  // delta a second time.
  Pump();
  EXPECT_EQ(delta.m_refs, 1);
}

TEST(RepositoryChangeListener, AnswersOnlyItsOwnInterfaces) {
  ListeningWindow window;
  void* out = &window;
  EXPECT_EQ(window.QueryInterface(repos::IRepositoryListener::kIID, &out), KEL_OK);
  EXPECT_EQ(out, static_cast<repos::IRepositoryListener*>(&window));
  EXPECT_EQ(window.QueryInterface(qvIBase::kIID, &out), KEL_OK);
  // The pointer still holds the answer of the query before, so the null check below proves that a
  // refused query clears it.
  EXPECT_EQ(window.QueryInterface(repos::IRepository::kIID, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(window.QueryInterface(qvIBase::kIID, nullptr), KEL_E_POINTER);
  // The two successful queries above were never released, yet the answers here are 2 and 1: the
  // numbers don't add up over queries.
  EXPECT_EQ(window.AddRef(), 2u);
  EXPECT_EQ(window.Release(), 1u);
}

}  // namespace

// The listener contract: calls come on the repository's own notifier
// thread, once per committed change and in commit order; a transaction's
// commits arrive as one change; RemoveListener waits for a call in flight
// and no call follows it; a listener may remove itself from its call.
#include <windows.h>

#include <atomic>
#include <thread>

#include "repository_fixture.h"

namespace {

using namespace enginetest;
using namespace repos;

uint32 FlagsOf(IResourceDelta* delta) {
  uint32 flags = 0;
  EXPECT_EQ(delta->GetChangeFlags(&flags), KEL_OK);
  return flags;
}

int32 TypeOf(IResourceDelta* delta) {
  int32 type = -1;
  EXPECT_EQ(delta->GetType(&type), KEL_OK);
  return type;
}

// EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a value. The
// result may therefore be empty, and callers check it before they use it.
kelcore::InterfacePtr<IAlbumDelta> AlbumDeltaOf(IRepositoryDelta* delta, int64 id) {
  kelcore::InterfacePtr<IAlbumDelta> album;
  EXPECT_EQ(delta->GetAlbumDelta(id, album.Receive()), KEL_OK);
  return album;
}

// TakeList adopts the elements and frees the array, so the caller has nothing to release by hand.
std::vector<kelcore::InterfacePtr<IPictureDelta>> ChangedPictures(IAlbumDelta* album) {
  uint32 count = 0;
  IPictureDelta** array = nullptr;
  EXPECT_EQ(album->GetChangedPictureDeltas(&count, &array), KEL_OK);
  return TakeList(count, array);
}

// Puts three pictures in one album and offers two listeners. The listeners are plain members whose
// AddRef and Release count nothing, so the fixture itself has to keep them alive for as long as
// the repository may call them.
class ListenerTest : public RepositoryTest {
 protected:
  void SetUp() override {
    RepositoryTest::SetUp();
    WriteJpeg(L"a.jpg", 40, 30, Bgra(1, 1, 1));
    WriteJpeg(L"b.jpg", 40, 30, Bgra(2, 2, 2));
    WriteJpeg(L"c.jpg", 40, 30, Bgra(3, 3, 3));
    // The album exists before a test adds a listener, so the numbers of deltas the tests expect
    // start with their own commits.
    m_album = MakeAlbum(m_pictures.Path());
    m_albumId = IdOf(m_album.Get());
  }
  void TearDown() override {
    // Runs before the base class closes the repository, because Close delivers changes still
    // queued. The result is ignored: a test may have removed a listener already or not have added
    // it. m_repository must not be null here.
    for (RecordingListener* listener : {&m_first, &m_second}) m_repository->RemoveListener(listener);
    m_album.Reset();
    RepositoryTest::TearDown();
  }
  // SetName alone changes just the object; the Commit makes it one change for the listeners. A
  // failing ASSERT leaves this helper, not the test that called it.
  void Rename(IResource* resource, const char* name) {
    KEL::LocalString text(name);
    ASSERT_EQ(resource->SetName(&text.Get()), KEL_OK);
    ASSERT_EQ(resource->Commit(), KEL_OK);
  }

  kelcore::InterfacePtr<IAlbum> m_album;
  int64 m_albumId = -1;
  RecordingListener m_first, m_second;
};

TEST_F(ListenerTest, CalledOnTheNotifierThreadOncePerCommitInCommitOrder) {
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  ASSERT_EQ(m_repository->AddListener(&m_second), KEL_OK);
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);  // once is enough
  auto pictures = Pictures(m_album.Get());
  Rename(m_album.Get(), "First");
  ASSERT_EQ(pictures[0]->SetShare(1), KEL_OK);
  ASSERT_EQ(pictures[0]->Commit(), KEL_OK);
  kelcore::InterfacePtr<ICategory> category = MakeCategory("Third");
  Rename(m_album.Get(), "Fourth");

  for (RecordingListener* listener : {&m_first, &m_second}) {
    // Four commits: the album's name, a picture's share flag, the new category, and the album's
    // name again.
    ASSERT_TRUE(listener->WaitFor(4));
    auto deltas = listener->Deltas();
    ASSERT_EQ(deltas.size(), 4u);  // the last commit arrived, and nothing twice
    // Calls to both listeners are compared with the first call to m_first, so one thread must have
    // made them all, and not the test's thread.
    for (DWORD thread : listener->Threads()) {
      EXPECT_NE(thread, GetCurrentThreadId());
      EXPECT_EQ(thread, m_first.Threads()[0]);
    }
    auto first = AlbumDeltaOf(deltas[0].Get(), m_albumId);
    ASSERT_TRUE(first);
    // Compared for equality, not masked: a rename may report no other flag.
    EXPECT_EQ(FlagsOf(first.Get()), kChangeName);
    kelcore::InterfacePtr<IPictureDelta> shared;
    ASSERT_EQ(deltas[1]->GetPictureDelta(IdOf(pictures[0].Get()), shared.Receive()), KEL_OK);
    ASSERT_TRUE(shared);
    EXPECT_EQ(FlagsOf(shared.Get()), kPictureChangeShare);
    kelcore::InterfacePtr<ICategoryDelta> added;
    ASSERT_EQ(deltas[2]->GetCategoryDelta(IdOf(category.Get()), added.Receive()), KEL_OK);
    ASSERT_TRUE(added);
    EXPECT_EQ(TypeOf(added.Get()), kDeltaAdded);
    EXPECT_TRUE(AlbumDeltaOf(deltas[3].Get(), m_albumId));
    // The category was added by the third commit, so the fourth delta must not mention it. Absence
    // is KEL_OK with an empty pointer, not an error.
    kelcore::InterfacePtr<ICategoryDelta> none;
    EXPECT_EQ(deltas[3]->GetCategoryDelta(IdOf(category.Get()), none.Receive()), KEL_OK);
    EXPECT_FALSE(none);
  }
}

TEST_F(ListenerTest, TransactionArrivesAsOneChange) {
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  auto pictures = Pictures(m_album.Get());
  kelcore::InterfacePtr<IRepositoryTransaction> transaction;
  ASSERT_EQ(m_repository->BeginTransaction(transaction.Receive()), KEL_OK);
  kelcore::InterfacePtr<IRepositoryTransaction> nested;
  EXPECT_EQ(m_repository->BeginTransaction(nested.Receive()), REPOS_E_IN_TRANSACTION);
  // The transaction is not passed to these commits; they belong to it because they come from the
  // thread that began it.
  for (auto& picture : pictures) {
    ASSERT_EQ(picture->SetShare(1), KEL_OK);
    ASSERT_EQ(picture->Commit(), KEL_OK);
  }
  // A commit of another thread is not part of it, and arrives first.
  std::thread other([&] {
    kelcore::InterfacePtr<ICategory> main;
    m_repository->GetMainCategory(main.Receive());
    Rename(main.Get(), "Everything");
  });
  // Joined first so that the rename is committed: it becomes delta 0, the transaction delta 1 and
  // the sentinel delta 2.
  other.join();
  ASSERT_TRUE(m_first.WaitFor(1));
  // Starts at 9 so that a call which writes nothing can't pass for a count of 0.
  uint32 shared = 9;
  m_album->GetPictureCount(kPicturesShared, &shared);
  EXPECT_EQ(shared, 0u);  // held until the transaction commits

  ASSERT_EQ(transaction->Commit(), KEL_OK);
  EXPECT_EQ(transaction->Commit(), KEL_E_UNEXPECTED);
  ASSERT_TRUE(m_first.WaitFor(2));
  // Changes come in commit order, so once the sentinel is there, a second delta from the
  // transaction would have come before it. Exactly three deltas then prove that the three picture
  // commits arrived as one.
  Rename(m_album.Get(), "Sentinel");
  ASSERT_TRUE(m_first.WaitFor(3));
  auto deltas = m_first.Deltas();
  ASSERT_EQ(deltas.size(), 3u);
  auto album = AlbumDeltaOf(deltas[1].Get(), m_albumId);
  ASSERT_TRUE(album);
  EXPECT_EQ(TypeOf(album.Get()), kDeltaChanged);
  // Masked, as the album may report other flags beside the pictures.
  EXPECT_EQ(FlagsOf(album.Get()) & kAlbumChangePictures, uint32(kAlbumChangePictures));
  auto changed = ChangedPictures(album.Get());
  ASSERT_EQ(changed.size(), 3u);
  for (auto& picture : changed) EXPECT_EQ(FlagsOf(picture.Get()), kPictureChangeShare);
  m_album->GetPictureCount(kPicturesShared, &shared);
  EXPECT_EQ(shared, 3u);
}

TEST_F(ListenerTest, TransactionReleasedWithoutCommitStoresNothing) {
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  auto pictures = Pictures(m_album.Get());
  {
    // The pointer's scope ends without a Commit, and releasing the transaction drops the picture
    // commit made inside it, although that commit returned KEL_OK.
    kelcore::InterfacePtr<IRepositoryTransaction> transaction;
    ASSERT_EQ(m_repository->BeginTransaction(transaction.Receive()), KEL_OK);
    ASSERT_EQ(pictures[0]->SetShare(1), KEL_OK);
    ASSERT_EQ(pictures[0]->Commit(), KEL_OK);
  }
  Rename(m_album.Get(), "Sentinel");
  ASSERT_TRUE(m_first.WaitFor(1));
  EXPECT_EQ(m_first.Deltas().size(), 1u);
  uint32 shared = 9;
  m_album->GetPictureCount(kPicturesShared, &shared);
  EXPECT_EQ(shared, 0u);
}

TEST_F(ListenerTest, RemoveListenerWaitsForTheCallInFlightAndNoCallFollows) {
  // Manual-reset events, so a signal stays set even if it comes before the wait.
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> finished{false};
  m_first.m_onChange = [&](IRepositoryDelta*) {
    SetEvent(entered);
    // Holds the notifier thread inside the call until the test lets it go, but at most 10 s, so a
    // failing test ends.
    WaitForSingleObject(release, 10000);
    finished = true;
  };
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  ASSERT_EQ(m_repository->AddListener(&m_second), KEL_OK);
  Rename(m_album.Get(), "One");
  ASSERT_EQ(WaitForSingleObject(entered, 20000), WAIT_OBJECT_0);

  std::atomic<bool> removed{false}, finishedWhenRemoved{false};
  // RemoveListener blocks until the call ends, and the call ends when this test sets `release`, so
  // the removal needs a thread of its own.
  std::thread remover([&] {
    EXPECT_EQ(m_repository->RemoveListener(&m_first), KEL_OK);
    // Read straight after RemoveListener returns: true shows that the callback had already run to
    // its end.
    finishedWhenRemoved = finished.load();
    removed = true;
  });
  // Time enough for a RemoveListener that did not wait to return and set `removed`.
  Sleep(300);
  EXPECT_FALSE(removed.load());  // still waiting for the call
  SetEvent(release);
  remover.join();
  EXPECT_TRUE(finishedWhenRemoved.load());

  Rename(m_album.Get(), "Two");
  // The second listener shows that "Two" was sent out; the short sleep leaves room for a stray
  // call to the first, which must still hold just the delta of "One".
  ASSERT_TRUE(m_second.WaitFor(2));
  Sleep(100);
  EXPECT_EQ(m_first.Deltas().size(), 1u);
  CloseHandle(entered);
  CloseHandle(release);
}

// Global because a window procedure is a plain function and can't capture the test's locals; the
// test sets it back to 0.
std::atomic<int> g_handled{0};

LRESULT CALLBACK CountingWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_APP) return ++g_handled;
  return DefWindowProcW(window, message, w, l);
}

// A listener that sends to a window of the thread removing it: the remover
// dispatches the message while it waits, so neither blocks the other.
TEST_F(ListenerTest, RemoveListenerDispatchesMessagesSentToTheWaitingThread) {
  g_handled = 0;
  WNDCLASSW type = {};
  type.lpfnWndProc = CountingWindow;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"EnginesListenerTestWindow";
  RegisterClassW(&type);
  // A message-only window, owned by this thread. A message sent to it from the notifier thread
  // runs when this thread dispatches sent messages.
  HWND window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> answered{false};
  m_first.m_onChange = [&](IRepositoryDelta*) {
    SetEvent(entered);
    DWORD_PTR result = 0;
    // Returns 0 if the window does not answer within 10 s, so a remover that waits without
    // dispatching leaves `answered` false instead of hanging the test.
    answered = SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
  };
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  Rename(m_album.Get(), "One");
  // This wait does not dispatch sent messages, so the message stays pending until RemoveListener
  // handles it on this same thread.
  ASSERT_EQ(WaitForSingleObject(entered, 20000), WAIT_OBJECT_0);
  ASSERT_EQ(m_repository->RemoveListener(&m_first), KEL_OK);
  EXPECT_TRUE(answered.load());
  EXPECT_EQ(g_handled.load(), 1);
  DestroyWindow(window);
  CloseHandle(entered);
}

TEST_F(ListenerTest, ListenerMayRemoveItselfFromItsCall) {
  // Waiting for the call in flight would here mean waiting for itself. The recorder stores the
  // delta after this callback returns, so "One" is still counted and "Two" is not.
  m_first.m_onChange = [&](IRepositoryDelta*) { EXPECT_EQ(m_repository->RemoveListener(&m_first), KEL_OK); };
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  ASSERT_EQ(m_repository->AddListener(&m_second), KEL_OK);
  Rename(m_album.Get(), "One");
  Rename(m_album.Get(), "Two");
  ASSERT_TRUE(m_second.WaitFor(2));
  EXPECT_EQ(m_first.Deltas().size(), 1u);
}

TEST_F(ListenerTest, CloseDeliversTheChangesStillQueued) {
  // At 50 ms a call, five quick commits pile up behind the notifier, and Close finds changes still
  // waiting.
  m_first.m_onChange = [](IRepositoryDelta*) { Sleep(50); };
  ASSERT_EQ(m_repository->AddListener(&m_first), KEL_OK);
  for (const char* name : {"1", "2", "3", "4", "5"}) Rename(m_album.Get(), name);
  m_album.Reset();
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  // No WaitFor is needed: Close must have delivered all five before it returned.
  EXPECT_EQ(m_first.Deltas().size(), 5u);
  // TearDown removes the listeners from m_repository and expects its Close to succeed, so it needs
  // an open one.
  m_repository = OpenRepository();
}

}  // namespace

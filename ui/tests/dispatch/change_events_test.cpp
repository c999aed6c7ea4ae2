// The change path: the repository's listener called on another thread, the
// hidden window, and RepositoryChange fired to the advised sinks on the
// thread that made the object, in the order of the changes. The window
// takes only what the listener posted.
#include "bounded.h"
#include "dispatch_support.h"

using fake::Make;

namespace {

constexpr UINT kRepositoryChange = WM_APP + 100;

// A change that holds one changed category delta of `id`.
kelcore::InterfacePtr<fake::RepositoryDelta> ChangeOfCategory(int64 id) {
  auto change = Make<fake::RepositoryDelta>();
  auto category = Make<fake::CategoryDelta>();
  category->m_id = id;
  category->m_flags = repos::kChangeName;
  change->m_categories.push_back(category);
  return change;
}

// Runs `work` on a thread of its own and waits for it, at most 5 s.
bool OnOtherThread(const std::function<void()>& work) { return FinishesWithin(std::chrono::seconds(5), work); }

class ChangeEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fake = Make<fake::Repository>();
    m_repository = NewRepositoryDispatch();
    ASSERT_TRUE(m_repository);
    ASSERT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
    m_window = FindRepositoryWindow();
    ASSERT_NE(m_window, nullptr);
    m_cookie = Advise(m_repository.Get(), &m_sink);
  }

  kelcore::InterfacePtr<fake::Repository> m_fake;
  kelcore::InterfacePtr<IRepositoryDispatch> m_repository;
  HWND m_window = nullptr;
  ChangeSink m_sink;
  DWORD m_cookie = 0;
};

}  // namespace

TEST_F(ChangeEventsTest, TheHiddenWindowIsAPopupThatIsNeverShown) {
  EXPECT_EQ(GetWindowThreadProcessId(m_window, nullptr), GetCurrentThreadId());
  LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_VISIBLE | WS_CAPTION));
  EXPECT_EQ(GetParent(m_window), nullptr);
  m_repository.Reset();  // the window goes with the object
  EXPECT_FALSE(IsWindow(m_window));
}

TEST_F(ChangeEventsTest, ChangesReachTheSinkOnceEachOnTheUserInterfaceThreadInOrder) {
  std::vector<kelcore::InterfacePtr<fake::RepositoryDelta>> changes;
  for (int64 id = 1; id <= 3; ++id) changes.push_back(ChangeOfCategory(id));
  DWORD notifier = 0;
  ASSERT_TRUE(OnOtherThread([&] {
    notifier = GetCurrentThreadId();
    for (auto& change : changes) m_fake->Notify(change.Get());
  }));
  EXPECT_TRUE(m_sink.calls.empty());  // nothing runs on the notifier's thread
  ASSERT_TRUE(testsupport::PumpUntil([&] { return m_sink.calls.size() >= 3; }));
  testsupport::PumpFor(50);
  ASSERT_EQ(m_sink.calls.size(), 3u);
  const wchar_t* expected[] = {L"1", L"2", L"3"};
  for (size_t i = 0; i < 3; ++i) {
    const ChangeSink::Call& call = m_sink.calls[i];
    EXPECT_EQ(call.thread, GetCurrentThreadId());
    EXPECT_NE(call.thread, notifier);
    EXPECT_EQ(call.id, 0x1F5);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    EXPECT_EQ(call.arguments, 1u);
    EXPECT_FALSE(call.resultAsked);
    EXPECT_EQ(call.categoryIds, expected[i]);
  }
  m_sink.lastDelta.Reset();
  for (auto& change : changes) EXPECT_EQ(change->Refs(), 1u);  // every posted reference was given back
}

TEST_F(ChangeEventsTest, ForgedMessagesAreIgnored) {
  auto stranger = ChangeOfCategory(8);  // a real delta that the listener never posted
  HWND window = m_window;
  ASSERT_TRUE(OnOtherThread([&] {
    PostMessageW(window, kRepositoryChange, 0, LPARAM(0x12345678));
    PostMessageW(window, kRepositoryChange, 0, reinterpret_cast<LPARAM>(stranger.Get()));
    PostMessageW(window, kRepositoryChange, 0, 0);
    PostMessageW(window, kRepositoryChange, 7, LPARAM(-1));
  }));
  SendMessageW(m_window, kRepositoryChange, 0, LPARAM(0xDEADBEE0));
  testsupport::PumpFor(50);
  EXPECT_TRUE(m_sink.calls.empty());
  EXPECT_EQ(stranger->Refs(), 1u);

  // A genuine change still comes through afterwards, once.
  auto change = ChangeOfCategory(4);
  ASSERT_TRUE(OnOtherThread([&] { m_fake->Notify(change.Get()); }));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_sink.calls.empty(); }));
  // Its pointer posted again by someone else is not taken twice.
  PostMessageW(m_window, kRepositoryChange, 0, reinterpret_cast<LPARAM>(change.Get()));
  testsupport::PumpFor(50);
  ASSERT_EQ(m_sink.calls.size(), 1u);
  EXPECT_EQ(m_sink.calls[0].categoryIds, L"4");
  m_sink.lastDelta.Reset();
  EXPECT_EQ(change->Refs(), 1u);
}

TEST_F(ChangeEventsTest, ANullChangeFiresNothing) {
  ASSERT_EQ(m_fake->m_listeners.size(), 1u);
  repos::IRepositoryListener* listener = m_fake->m_listeners[0];
  ASSERT_TRUE(OnOtherThread([&] { EXPECT_EQ(listener->OnRepositoryChange(nullptr), KEL_OK); }));
  testsupport::PumpFor(50);
  EXPECT_TRUE(m_sink.calls.empty());
}

TEST_F(ChangeEventsTest, ChangesStillQueuedWhenTheObjectGoesAreReleased) {
  auto first = ChangeOfCategory(1);
  auto second = ChangeOfCategory(2);
  ASSERT_TRUE(OnOtherThread([&] {
    m_fake->Notify(first.Get());
    m_fake->Notify(second.Get());
  }));
  EXPECT_EQ(first->Refs(), 2u);  // one reference each waits in the window's queue
  EXPECT_EQ(second->Refs(), 2u);
  m_repository.Reset();
  EXPECT_EQ(m_fake->m_removeListenerCalls, 1);
  EXPECT_EQ(first->Refs(), 1u);
  EXPECT_EQ(second->Refs(), 1u);
  testsupport::PumpFor(50);  // the queued messages find no window
  EXPECT_TRUE(m_sink.calls.empty());
  EXPECT_EQ(m_fake->Refs(), 1u);
}

TEST_F(ChangeEventsTest, TheListenerOutlivesItsObjectAndALateCallDoesNothing) {
  ASSERT_EQ(m_fake->m_listeners.size(), 1u);
  // What a module thread holds while it is about to call.
  repos::IRepositoryListener* listener = m_fake->m_listeners[0];
  listener->AddRef();
  m_repository.Reset();
  EXPECT_TRUE(m_fake->m_listeners.empty());

  auto late = ChangeOfCategory(5);
  ASSERT_TRUE(OnOtherThread([&] { EXPECT_EQ(listener->OnRepositoryChange(late.Get()), KEL_OK); }));
  EXPECT_EQ(late->Refs(), 1u);  // dropped without touching the delta
  testsupport::PumpFor(50);
  EXPECT_TRUE(m_sink.calls.empty());
  listener->Release();
}

TEST_F(ChangeEventsTest, ASinkMayReleaseTheObjectDuringTheEvent) {
  ChangeSink second;
  Advise(m_repository.Get(), &second);
  m_sink.onChange = [&] { m_repository.Reset(); };  // the last outside reference
  auto change = ChangeOfCategory(6);
  ASSERT_TRUE(OnOtherThread([&] { m_fake->Notify(change.Get()); }));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_sink.calls.empty(); }));
  testsupport::PumpFor(50);
  EXPECT_EQ(second.calls.size(), 1u);  // the event still reached every sink
  EXPECT_FALSE(IsWindow(m_window));
  EXPECT_TRUE(m_fake->m_listeners.empty());
  m_sink.lastDelta.Reset();
  second.lastDelta.Reset();
  EXPECT_EQ(change->Refs(), 1u);
  EXPECT_EQ(m_sink.Refs(), 0u);
  EXPECT_EQ(second.Refs(), 0u);
}

TEST_F(ChangeEventsTest, UnadvisedSinksHearNothing) {
  kelcore::InterfacePtr<IConnectionPointContainer> container =
      Query<IConnectionPointContainer>(m_repository.Get(), IID_IConnectionPointContainer);
  kelcore::InterfacePtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IRepositoryDispatchEvents, point.Receive()), S_OK);
  EXPECT_EQ(point->Unadvise(m_cookie), S_OK);
  EXPECT_EQ(point->Unadvise(m_cookie), CONNECT_E_NOCONNECTION);
  auto change = ChangeOfCategory(1);
  ASSERT_TRUE(OnOtherThread([&] { m_fake->Notify(change.Get()); }));
  testsupport::PumpFor(50);
  EXPECT_TRUE(m_sink.calls.empty());
  EXPECT_EQ(change->Refs(), 1u);
}

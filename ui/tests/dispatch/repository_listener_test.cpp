// The repository listener's channel to its hidden window on its own: what
// it accepts back, a post that fails, and closing with deltas still queued.
#include "dispatch_support.h"
#include "repository_listener.h"
#include "winkit/posted_records.h"

using fake::Make;

namespace {

// The listener as the dispatch object drives it.
class Channel {
 public:
  Channel() : m_listener(kelcore::InterfacePtr<ui::RepositoryListener>::Adopt(ui::RepositoryListener::Create())) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  void Open(HWND window, UINT message) { m_listener->Open(window, message); }
  bool Post(repos::IRepositoryDelta* delta) { return m_listener->Post(delta); }
  bool Take(const void* object) { return m_listener->Take(reinterpret_cast<LPARAM>(object)); }
  void Close() { m_listener->Close(); }
  size_t QueuedCount() { return winkit::PostedRecordCount(); }

 private:
  kelcore::InterfacePtr<ui::RepositoryListener> m_listener;
};

constexpr UINT kPosted = WM_APP + 100;

// A plain window of this thread to post to.
class TargetWindow {
 public:
  TargetWindow() : m_window(CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                            nullptr, nullptr)) {}
  ~TargetWindow() {
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }
  HWND Get() const { return m_window; }

 private:
  HWND m_window;
};

// The lParams of the posted messages waiting in this thread's queue, taken out.
std::vector<LPARAM> TakeQueued(UINT message) {
  std::vector<LPARAM> found;
  MSG queued;
  while (PeekMessageW(&queued, nullptr, message, message, PM_REMOVE)) found.push_back(queued.lParam);
  return found;
}

}  // namespace

TEST(PostedObjects, OnlyWhatWasPostedIsTakenAndOnlyOnce) {
  TargetWindow window;
  ASSERT_NE(window.Get(), nullptr);
  Channel channel;
  channel.Open(window.Get(), kPosted);
  auto first = Make<fake::RepositoryDelta>();
  auto second = Make<fake::RepositoryDelta>();
  auto stranger = Make<fake::RepositoryDelta>();
  ASSERT_TRUE(channel.Post(first.Get()));
  ASSERT_TRUE(channel.Post(second.Get()));
  EXPECT_EQ(first->Refs(), 2u);  // one for the receiver
  EXPECT_EQ(channel.QueuedCount(), 2u);
  std::vector<LPARAM> queued = TakeQueued(kPosted);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], reinterpret_cast<LPARAM>(first.Get()));  // in the order they were posted

  EXPECT_FALSE(channel.Take(stranger.Get()));
  EXPECT_FALSE(channel.Take(reinterpret_cast<void*>(0x1000)));
  EXPECT_FALSE(channel.Take(nullptr));
  EXPECT_TRUE(channel.Take(reinterpret_cast<void*>(queued[1])));
  EXPECT_FALSE(channel.Take(reinterpret_cast<void*>(queued[1])));  // a second message with it is refused
  second->Release();  // the reference Take handed over
  EXPECT_EQ(second->Refs(), 1u);
  EXPECT_EQ(channel.QueuedCount(), 1u);
  EXPECT_EQ(stranger->Refs(), 1u);
  channel.Close();
  EXPECT_EQ(first->Refs(), 1u);
}

TEST(PostedObjects, AFailedPostKeepsNothing) {
  TargetWindow window;
  Channel channel;
  // Messages that carry pointers in their parameters can only be sent:
  // posting one fails, as any failed post would.
  channel.Open(window.Get(), WM_SETTEXT);
  auto delta = Make<fake::RepositoryDelta>();
  EXPECT_FALSE(channel.Post(delta.Get()));
  EXPECT_EQ(delta->Refs(), 1u);
  EXPECT_EQ(channel.QueuedCount(), 0u);
  EXPECT_FALSE(channel.Take(delta.Get()));
}

TEST(PostedObjects, ClosingReleasesWhatIsQueuedAndStopsThePosts) {
  Channel channel;
  auto delta = Make<fake::RepositoryDelta>();
  EXPECT_FALSE(channel.Post(delta.Get()));  // not open yet
  {
    TargetWindow window;
    channel.Open(window.Get(), kPosted);
    ASSERT_TRUE(channel.Post(delta.Get()));
    ASSERT_TRUE(channel.Post(delta.Get()));  // the same object twice: two references
    EXPECT_EQ(delta->Refs(), 3u);
    channel.Close();
    EXPECT_EQ(delta->Refs(), 1u);
    EXPECT_FALSE(channel.Post(delta.Get()));
    EXPECT_FALSE(channel.Take(delta.Get()));
    TakeQueued(kPosted);
  }
  // A window that is gone takes no posts.
  HWND gone;
  {
    TargetWindow window;
    gone = window.Get();
  }
  channel.Open(gone, kPosted);
  EXPECT_FALSE(channel.Post(delta.Get()));
  EXPECT_EQ(delta->Refs(), 1u);
}

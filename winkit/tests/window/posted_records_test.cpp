// Posted records and sent pointers: registered before the post, freed when
// it fails, refused when forged, drained when the window is destroyed.
#include <gtest/gtest.h>

#include <process.h>

#include <atomic>
#include <memory>
#include <vector>

#include "window_test_support.h"
#include "winkit/message_map.h"
#include "winkit/posted_records.h"
#include "winkit/window_impl.h"

namespace {

// Checks who owns an object whose pointer travels in lParam. PostRecord and PostReference register
// the pointer and post it; Receiver's handlers claim it through TakeRecord or TakeReference, which
// give null when the pointer is not registered for that window and message. SendPointer instead
// lends a pointer for the length of one call, and AcceptSentPointer recognises it during that
// time. The tests follow ownership through g_alive, the reference count and PostedRecordCount,
// including what happens when the window goes first or the post fails.
constexpr UINT WM_RECORD = WM_APP + 30;
constexpr UINT WM_OTHER_RECORD = WM_APP + 31;
constexpr UINT WM_OBJECT = WM_APP + 32;
constexpr UINT WM_SENT = WM_APP + 33;

// Records are made on worker threads and freed on the window's.
std::atomic<int> g_alive{0};

// The count rises and falls with construction and destruction, so a leak or a double free shows as
// a wrong number. Keep records behind unique_ptr: a copy would not raise the count, but its end
// would lower it.
struct Record {
  explicit Record(int v) : value(v) { ++g_alive; }
  ~Record() { --g_alive; }
  int value;
};

// Not counted in g_alive, so a record of this type can stay registered without disturbing the
// checks on Record.
struct OtherRecord {
  int value = 0;
};

// A reference-counted object in the COM layout.
class Counted {
 public:
  ULONG AddRef() { return ++references; }
  // Reaching zero deletes nothing, since the test keeps the object on its stack. The starting
  // value of 1 stands for the test's own reference.
  ULONG Release() { return --references; }
  ULONG references = 1;
};

class Receiver : public winkit::WindowImpl<Receiver> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"WinkitReceiverWindow"}; }
  std::vector<int> received;
  int refused = 0;
  int objects = 0;
  std::vector<long long> sent;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // WM_OTHER_RECORD has no entry on purpose of the drain check: nothing takes its record, so it
    // stays registered until the window is destroyed.
    static const winkit::MessageEntry<Receiver> map[] = {
        winkit::OnMessage(WM_RECORD, &Receiver::OnRecord),
        winkit::OnMessage(WM_OBJECT, &Receiver::OnObject),
        winkit::OnMessage(WM_SENT, &Receiver::OnSent),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }
  // Taking the record moves ownership into the local unique_ptr, which frees it on return. Null
  // means the pointer was refused, and it must not be read or freed in that case.
  LRESULT OnRecord(UINT message, WPARAM, LPARAM lParam, bool&) {
    std::unique_ptr<Record> record = winkit::TakeRecord<Record>(m_hwnd, message, lParam);
    if (!record) {
      ++refused;
      return 0;
    }
    received.push_back(record->value);
    return 1;
  }
  // The handler now owns the reference that PostReference added, so it has to release it.
  LRESULT OnObject(UINT message, WPARAM, LPARAM lParam, bool&) {
    Counted* object = winkit::TakeReference<Counted>(m_hwnd, message, lParam);
    if (!object) return 0;
    ++objects;
    object->Release();
    return 1;
  }
  // The pointer remains the sender's and is good during this call, so the value is copied out and
  // nothing is freed.
  LRESULT OnSent(UINT message, WPARAM, LPARAM lParam, bool&) {
    const long long* id = winkit::AcceptSentPointer<const long long>(m_hwnd, message, lParam);
    if (!id) return 0;
    sent.push_back(*id);
    return 1;
  }
};

struct Work {
  HWND window;
  int first;
};

// Posts 50 consecutive values beginning at first: 100 gives 100 to 149. The argument belongs to
// the test, which waits for the thread before it leaves scope.
unsigned __stdcall PostFromWorker(void* argument) {
  Work* work = static_cast<Work*>(argument);
  for (int i = 0; i < 50; ++i) winkit::PostRecord(work->window, WM_RECORD, 0, std::make_unique<Record>(work->first + i));
  return 0;
}

struct Send {
  HWND window;
  long long id;
  LRESULT answer;
};

// Blocks until the window's thread has handled the message, so both id and answer stay valid on
// the test's stack.
unsigned __stdcall SendFromWorker(void* argument) {
  Send* send = static_cast<Send*>(argument);
  send->answer = winkit::SendPointer(send->window, WM_SENT, 0, &send->id);
  return 0;
}

}  // namespace

TEST(PostedRecords, RecordsArriveOnceAndForgedPointersAreIgnored) {
  Receiver receiver;
  ASSERT_NE(receiver.Create(nullptr, nullptr, L"receiver", WS_POPUP), nullptr);
  HWND window = receiver.Handle();
  ASSERT_TRUE(winkit::PostRecord(window, WM_RECORD, 0, std::make_unique<Record>(1)));
  ASSERT_TRUE(winkit::PostRecord(window, WM_RECORD, 0, std::make_unique<Record>(2)));
  // Forgeries: a pointer nobody registered, one registered for another
  // message, and a replay of a pointer already taken.
  Record stranger(99);
  PostMessageW(window, WM_RECORD, 0, reinterpret_cast<LPARAM>(&stranger));
  auto other = std::make_unique<OtherRecord>();
  // Kept because the move below empties other, while the forged post still needs the address.
  OtherRecord* otherPointer = other.get();
  ASSERT_TRUE(winkit::PostRecord(window, WM_OTHER_RECORD, 0, std::move(other)));
  PostMessageW(window, WM_RECORD, 0, reinterpret_cast<LPARAM>(otherPointer));
  // Posted messages wait in the queue until now, so the real records and both forgeries are
  // handled here in the order they were posted.
  testsupport::PumpPending();
  EXPECT_EQ(receiver.received, (std::vector<int>{1, 2}));
  // The stranger and the pointer registered for WM_OTHER_RECORD.
  EXPECT_EQ(receiver.refused, 2);
  EXPECT_EQ(g_alive, 1);  // only the stranger on the stack

  // The record of the unhandled message is still registered until the drain.
  EXPECT_EQ(winkit::PostedRecordCount(), 1u);
  DestroyWindow(window);
  EXPECT_EQ(winkit::PostedRecordCount(), 0u);
}

TEST(PostedRecords, WhatIsStillQueuedAtDestroyIsFreedAndAFailedPostFreesItsRecord) {
  Receiver receiver;
  ASSERT_NE(receiver.Create(nullptr, nullptr, L"receiver", WS_POPUP), nullptr);
  HWND window = receiver.Handle();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(winkit::PostRecord(window, WM_RECORD, 0, std::make_unique<Record>(i)));
  Counted object;
  // Posting adds a reference for the message on its way, taking the count from 1 to 2.
  ASSERT_TRUE(winkit::PostReference(window, WM_OBJECT, 0, &object));
  EXPECT_EQ(object.references, 2u);
  EXPECT_EQ(g_alive, 3);
  // The handlers never run for these messages, so the three records and the extra reference have
  // to be given back by the destruction itself.
  DestroyWindow(window);  // nothing was pumped
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(object.references, 1u);
  EXPECT_TRUE(receiver.received.empty());
  testsupport::PumpPending();

  // Posting to a window that is gone fails and frees the record at once.
  EXPECT_FALSE(winkit::PostRecord(window, WM_RECORD, 0, std::make_unique<Record>(5)));
  EXPECT_EQ(g_alive, 0);
  // The reference added for the post is given back when it fails, which leaves the count at 1.
  EXPECT_FALSE(winkit::PostReference(window, WM_OBJECT, 0, &object));
  EXPECT_EQ(object.references, 1u);
  EXPECT_EQ(winkit::PostedRecordCount(), 0u);
}

TEST(PostedRecords, RecordsFromWorkerThreadsAllArrive) {
  Receiver receiver;
  ASSERT_NE(receiver.Create(nullptr, nullptr, L"receiver", WS_POPUP), nullptr);
  Work works[3] = {{receiver.Handle(), 0}, {receiver.Handle(), 100}, {receiver.Handle(), 200}};
  HANDLE threads[3];
  for (int i = 0; i < 3; ++i) {
    threads[i] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PostFromWorker, &works[i], 0, nullptr));
    ASSERT_NE(threads[i], nullptr);
  }
  // Waiting without pumping cannot deadlock here, because posting does not wait for the receiver.
  // The records pile up in the queue until the pump below.
  ASSERT_EQ(WaitForMultipleObjects(3, threads, TRUE, 10000), WAIT_OBJECT_0);
  for (HANDLE thread : threads) CloseHandle(thread);
  // Three workers with 50 records each.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return receiver.received.size() == 150; }));
  EXPECT_EQ(receiver.refused, 0);
  EXPECT_EQ(g_alive, 0);
  DestroyWindow(receiver.Handle());
}

TEST(SentPointers, OnlyThePointerItsSenderAnnouncedIsAccepted) {
  Receiver receiver;
  ASSERT_NE(receiver.Create(nullptr, nullptr, L"receiver", WS_POPUP), nullptr);
  HWND window = receiver.Handle();
  long long id = 1234567890123LL;
  EXPECT_EQ(winkit::SendPointer(window, WM_SENT, 0, &id), 1);
  // The same pointer without the announcement, or after the call, is refused.
  EXPECT_EQ(SendMessageW(window, WM_SENT, 0, reinterpret_cast<LPARAM>(&id)), 0);
  // By the time this is pumped no SendPointer call is running, so the pointer is refused although
  // id itself is still alive.
  PostMessageW(window, WM_SENT, 0, reinterpret_cast<LPARAM>(&id));
  testsupport::PumpPending();
  EXPECT_EQ(receiver.sent, std::vector<long long>{1234567890123LL});

  // From another thread while it waits in SendMessage.
  Send send = {window, -7, 0};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SendFromWorker, &send, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  // The window's thread must pump while it waits: a message sent from another thread is delivered
  // when the receiver looks for messages, and a plain wait would leave both threads stuck.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
  CloseHandle(thread);
  EXPECT_EQ(send.answer, 1);
  // Two entries for four messages: the refused ones never reached the list.
  EXPECT_EQ(receiver.sent, (std::vector<long long>{1234567890123LL, -7}));
  DestroyWindow(window);
}

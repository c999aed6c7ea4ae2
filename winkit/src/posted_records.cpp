/*
 * Keeps track of pointers that travel in window messages, so that a receiver uses only those that
 * were really sent to it. A posted record is registered before the post and taken out once by its
 * receiver; DrainPostedRecords frees what a window never received. A pointer passed by SendMessage
 * stays the sender's and is only announced for the length of the call. One lock guards both
 * tables, and deleters run outside it.
 */
#include "winkit/posted_records.h"

#include <unordered_map>
#include <vector>

#include "winkit/lock_scope.h"
#include "winkit/window_boundary.h"

namespace winkit {

namespace {

class Lock {
 public:
  Lock() { InitializeCriticalSectionAndSpinCount(&m_section, 0); }
  ~Lock() { DeleteCriticalSection(&m_section); }
  CRITICAL_SECTION& Section() { return m_section; }

 private:
  CRITICAL_SECTION m_section;
};

// What a receiver must match to take a record; the deleter also tells apart records of different
// types.
struct Registration {
  HWND window;
  UINT message;
  RecordDeleter deleter;
};

// A pointer lent during a send, with the sending thread. Nothing here owns or frees it.
struct Announcement {
  HWND window;
  UINT message;
  const void* pointer;
  DWORD thread;
};

// One registry per process: records by their address. A record is there
// once; a referenced object once for each post, each with its reference.
struct Registry {
  Lock lock;
  std::unordered_multimap<const void*, Registration> records;
  std::vector<Announcement> sent;
};

Registry& TheRegistry() {
  // Built on first use, which C++ makes safe when several threads arrive together.
  static Registry registry;
  return registry;
}

}  // namespace

namespace internal {

// On false nothing was registered and the record is still the caller's.
bool RegisterRecord(HWND window, UINT message, void* record, RecordDeleter deleter) {
  Registry& registry = TheRegistry();
  LockScope scope(registry.lock.Section());
  try {
    registry.records.emplace(record, Registration{window, message, deleter});
    return true;
  } catch (...) {
    ReportCaughtFailure(L"winkit: registering a posted record");
    return false;
  }
}

bool WithdrawRecord(HWND window, UINT message, void* record, RecordDeleter deleter) {
  Registry& registry = TheRegistry();
  LockScope scope(registry.lock.Section());
  auto range = registry.records.equal_range(record);
  for (auto found = range.first; found != range.second; ++found) {
    const Registration& entry = found->second;
    if (entry.window != window || entry.message != message || entry.deleter != deleter) continue;
    // Takes out a single entry: an object posted twice to the same window keeps its second
    // registration for the second message.
    registry.records.erase(found);
    return true;
  }
  return false;
}

// The lParam is only looked up as an address and not dereferenced, so a stale or invented value
// gives null. A record that is returned belongs to the caller from then on.
void* TakeRecord(HWND window, UINT message, LPARAM lParam, RecordDeleter deleter) {
  void* record = reinterpret_cast<void*>(lParam);
  if (!record || !WithdrawRecord(window, message, record, deleter)) return nullptr;
  return record;
}

// Takes over `record` in every case: after false it has been freed or drained, and the caller must
// not touch it.
bool PostRegistered(HWND window, UINT message, WPARAM wParam, void* record, RecordDeleter deleter) {
  if (!record) return PostMessageW(window, message, wParam, 0) != FALSE;
  // Registration comes first because a window of another thread may handle the message before
  // PostMessageW returns.
  if (!RegisterRecord(window, message, record, deleter)) {
    deleter(record);
    return false;
  }
  if (PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(record))) return true;
  // The window may have been destroyed meanwhile and drained the record;
  // only a record still registered is ours to free.
  if (WithdrawRecord(window, message, record, deleter)) deleter(record);
  return false;
}

void AnnounceSent(HWND window, UINT message, const void* pointer) {
  if (!pointer) return;
  Registry& registry = TheRegistry();
  LockScope scope(registry.lock.Section());
  try {
    registry.sent.push_back(Announcement{window, message, pointer, GetCurrentThreadId()});
  } catch (...) {
    // Not announced: the receiver refuses the pointer.
    ReportCaughtFailure(L"winkit: announcing a sent pointer");
  }
}

// Must run on the thread that announced the pointer, since the thread is part of the match.
void WithdrawSent(HWND window, UINT message, const void* pointer) {
  if (!pointer) return;
  Registry& registry = TheRegistry();
  LockScope scope(registry.lock.Section());
  // Searched from the end, so that nested sends of the same pointer withdraw the latest
  // announcement first.
  for (size_t i = registry.sent.size(); i-- > 0;) {
    const Announcement& entry = registry.sent[i];
    if (entry.window == window && entry.message == message && entry.pointer == pointer &&
        entry.thread == GetCurrentThreadId()) {
      registry.sent.erase(registry.sent.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
  }
}

const void* AcceptSent(HWND window, UINT message, LPARAM lParam) {
  const void* pointer = reinterpret_cast<const void*>(lParam);
  if (!pointer) return nullptr;
  // Inside a cross-thread send the sender is another thread; otherwise it
  // must be this one, sending to itself.
  bool crossThread = InSendMessage() != FALSE;
  DWORD self = GetCurrentThreadId();
  Registry& registry = TheRegistry();
  LockScope scope(registry.lock.Section());
  for (const Announcement& entry : registry.sent) {
    if (entry.window != window || entry.message != message || entry.pointer != pointer) continue;
    if (crossThread ? entry.thread != self : entry.thread == self) return pointer;
  }
  return nullptr;
}

}  // namespace internal

void DrainPostedRecords(HWND window) {
  std::vector<std::pair<void*, RecordDeleter>> drained;
  {
    Registry& registry = TheRegistry();
    LockScope scope(registry.lock.Section());
    // The table is keyed by address, so finding a window's records means walking all of it.
    for (auto it = registry.records.begin(); it != registry.records.end();) {
      if (it->second.window == window) {
        try {
          // Copied before it is erased: if the vector cannot grow, the record stays registered and
          // is not lost from both places.
          drained.emplace_back(const_cast<void*>(it->first), it->second.deleter);
        } catch (...) {
          static LONG once = 0;
          ReportCaughtFailure(L"winkit: draining a window's posted records", &once);
          ++it;
          continue;
        }
        it = registry.records.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Freed outside the lock: a deleter may post or release other objects.
  for (auto& record : drained) record.second(record.first);
}

// Counts registrations, not distinct objects: one object posted twice counts as 2.
size_t PostedRecordCount() {
  Registry& registry = TheRegistry();
  LockScope scope(registry.lock.Section());
  return registry.records.size();
}

}  // namespace winkit

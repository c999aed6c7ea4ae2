/*
 * Runs a thread's message loop with filters that may consume a message before dispatch and
 * handlers that run when the queue falls empty. Both lists hold plain pointers that are not owned,
 * so an object must be removed before it dies. Filters and handlers may add or remove entries
 * while a list is being walked: removal then leaves a null hole, which Compact clears after the
 * outermost pass.
 */
#include "winkit/message_loop.h"

#include <algorithm>

namespace winkit {

namespace {

constexpr UINT kSystemTimer = 0x0118;  // the caret blink timer

// Marks a pass over the lists, so that removals only leave holes.
class PassScope {
 public:
  // A counter and not a flag, since passes can nest: the end of an inner pass must not let Compact
  // move entries under the outer one.
  PassScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~PassScope() { --m_depth; }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  int& m_depth;
};

}  // namespace

template <class T>
bool MessageLoop::Add(std::vector<T*>& list, T* item) {
  if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}

template <class T>
bool MessageLoop::Remove(std::vector<T*>& list, T* item) {
  auto found = std::find(list.begin(), list.end(), item);
  if (!item || found == list.end()) return false;
  // Erasing now would shift entries under the index of a running pass and make it skip or repeat
  // one.
  if (m_passDepth > 0) {
    *found = nullptr;
    m_holes = true;
  } else {
    list.erase(found);
  }
  return true;
}

void MessageLoop::Compact() {
  if (m_passDepth > 0 || !m_holes) return;
  m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), nullptr), m_filters.end());
  m_idleHandlers.erase(std::remove(m_idleHandlers.begin(), m_idleHandlers.end(), nullptr), m_idleHandlers.end());
  m_holes = false;
}

bool MessageLoop::AddMessageFilter(MessageFilter* filter) { return Add(m_filters, filter); }
bool MessageLoop::RemoveMessageFilter(MessageFilter* filter) { return Remove(m_filters, filter); }
bool MessageLoop::AddIdleHandler(IdleHandler* handler) { return Add(m_idleHandlers, handler); }
bool MessageLoop::RemoveIdleHandler(IdleHandler* handler) { return Remove(m_idleHandlers, handler); }

bool MessageLoop::PreTranslateMessage(MSG* message) {
  bool handled = false;
  {
    PassScope pass(m_passDepth);
    // Newest first; entries added during the pass lie beyond `i` and wait.
    for (size_t i = m_filters.size(); i-- > 0 && !handled;) {
      MessageFilter* filter = m_filters[i];
      if (filter && filter->PreTranslateMessage(message)) handled = true;
    }
  }
  Compact();
  return handled;
}

void MessageLoop::RunIdleHandlers() {
  {
    PassScope pass(m_passDepth);
    // Handlers added during the pass wait for the next one. Indexing also survives the
    // reallocation that an addition may cause.
    size_t count = m_idleHandlers.size();
    for (size_t i = 0; i < count; ++i) {
      IdleHandler* handler = m_idleHandlers[i];
      if (handler) handler->OnIdle();
    }
  }
  Compact();
}

bool MessageLoop::IsIdleMessage(const MSG& message) {
  switch (message.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case kSystemTimer:
      return true;
    default:
      return false;
  }
}

int MessageLoop::Run() {
  bool busy = true;
  MSG message;
  for (;;) {
    // Idle work runs once per busy spell, when the queue is first found empty; after that
    // GetMessageW blocks.
    while (busy && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      RunIdleHandlers();
      busy = false;
    }
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) continue;  // an invalid window handle; nothing to dispatch
    if (!got) return static_cast<int>(message.wParam);
    if (!PreTranslateMessage(&message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Mouse moves, painting and caret blinks do not start another round of idle work, while a key
    // press does. Without this a blinking caret alone would keep the idle handlers running.
    if (!IsIdleMessage(message)) busy = true;
  }
}

}  // namespace winkit

// Referenced objects posted from any thread to one window in the lParam of
// one message. Each object is registered (with a reference for the
// receiver) before it is posted, so the window accepts only what was posted
// here: a message carrying any other value, from any sender, is not taken.
// A post that fails drops its registration and reference; Close stops the
// posts and releases what is still queued (the window is about to go).
// T has AddRef and Release.
#pragma once

#include <windows.h>

#include <stdlib.h>

namespace ui {

template <class T>
class PostedObjects {
 public:
  PostedObjects() { InitializeCriticalSection(&m_lock); }
  ~PostedObjects() {
    Close();
    free(m_items);
    DeleteCriticalSection(&m_lock);
  }
  PostedObjects(const PostedObjects&) = delete;
  PostedObjects& operator=(const PostedObjects&) = delete;

  // Posts go to `window` as `message` from now on.
  void Open(HWND window, UINT message) {
    EnterCriticalSection(&m_lock);
    m_window = window;
    m_message = message;
    LeaveCriticalSection(&m_lock);
  }

  // Any thread. Posts `object` with a reference for the receiver; false,
  // with the object untouched, when the window is gone or closed or the
  // post fails.
  bool Post(T* object) {
    bool posted = false;
    bool referenced = false;
    EnterCriticalSection(&m_lock);
    if (m_window && IsWindow(m_window) && Reserve()) {
      object->AddRef();
      referenced = true;
      m_items[m_count++] = object;
      posted = PostMessageW(m_window, m_message, 0, reinterpret_cast<LPARAM>(object)) != FALSE;
      if (!posted) --m_count;
    }
    LeaveCriticalSection(&m_lock);
    if (referenced && !posted) object->Release();
    return posted;
  }

  // The receiver, for a message's lParam: true when `object` was posted here
  // and not taken yet; its reference passes to the caller.
  bool Take(const void* object) {
    bool found = false;
    EnterCriticalSection(&m_lock);
    for (size_t i = 0; i < m_count && object; ++i) {
      if (m_items[i] != object) continue;
      for (size_t j = i + 1; j < m_count; ++j) m_items[j - 1] = m_items[j];
      --m_count;
      found = true;
      break;
    }
    LeaveCriticalSection(&m_lock);
    return found;
  }

  // No more posts; what is still queued is released.
  void Close() {
    EnterCriticalSection(&m_lock);
    m_window = nullptr;
    T** items = m_items;
    size_t count = m_count;
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
    LeaveCriticalSection(&m_lock);
    for (size_t i = 0; i < count; ++i) items[i]->Release();
    free(items);
  }

  size_t QueuedCount() {
    EnterCriticalSection(&m_lock);
    size_t count = m_count;
    LeaveCriticalSection(&m_lock);
    return count;
  }

 private:
  // Room for one more item; called with the lock held.
  bool Reserve() {
    if (m_count < m_capacity) return true;
    size_t capacity = m_capacity ? m_capacity * 2 : 8;
    if (capacity > SIZE_MAX / sizeof(T*)) return false;
    void* grown = realloc(m_items, capacity * sizeof(T*));
    if (!grown) return false;
    m_items = static_cast<T**>(grown);
    m_capacity = capacity;
    return true;
  }

  CRITICAL_SECTION m_lock;
  HWND m_window = nullptr;
  UINT m_message = 0;
  T** m_items = nullptr;
  size_t m_count = 0;
  size_t m_capacity = 0;
};

}  // namespace ui

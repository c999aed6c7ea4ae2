// The message loop of a user-interface thread, with message filters (asked
// before a message is dispatched, newest first) and idle handlers (run once
// the queue is empty after a burst of messages). Filters and handlers may be
// added and removed while the loop runs, also from inside a filter or a
// handler; one added during a pass is first asked in the next pass.
#pragma once

#include <windows.h>

#include <vector>

namespace winkit {

class MessageFilter {
 public:
  // True when the message was handled and must not be dispatched.
  virtual bool PreTranslateMessage(MSG* message) = 0;

 protected:
  ~MessageFilter() = default;
};

class IdleHandler {
 public:
  // Return value unused; the loop runs every handler once per idle moment.
  virtual bool OnIdle() = 0;

 protected:
  ~IdleHandler() = default;
};

class MessageLoop {
 public:
  MessageLoop() = default;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // False for a null pointer or one already there.
  bool AddMessageFilter(MessageFilter* filter);
  bool RemoveMessageFilter(MessageFilter* filter);
  bool AddIdleHandler(IdleHandler* handler);
  bool RemoveIdleHandler(IdleHandler* handler);

  // Runs until WM_QUIT and returns its exit code.
  int Run();

  // One message through the filters, newest first; true when one took it.
  bool PreTranslateMessage(MSG* message);
  // Every idle handler once.
  void RunIdleHandlers();

  // Messages after which the loop does not count as having been busy
  // (mouse moves, the caret's and the system timer's ticks, paint requests
  // of the loop itself).
  static bool IsIdleMessage(const MSG& message);

 private:
  template <class T>
  static bool Add(std::vector<T*>& list, T* item);
  template <class T>
  bool Remove(std::vector<T*>& list, T* item);
  void Compact();

  std::vector<MessageFilter*> m_filters;
  std::vector<IdleHandler*> m_idleHandlers;
  int m_passDepth = 0;  // a pass over a list is running: removals leave a hole
  bool m_holes = false;
};

}  // namespace winkit

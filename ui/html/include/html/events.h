// Event types of the page subset and the handlers a node or the window
// holds: one on* handler per type (a function, or attribute text compiled
// on first use) and the listeners added with addEventListener.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include <winkit/com_ptr.h>

namespace html {

enum class EventType : int {
  kClick, kDblClick, kMouseDown, kMouseUp, kMouseOver, kMouseOut, kContextMenu,
  kKeyDown, kKeyUp, kKeyPress, kFocus, kBlur, kLoad, kError, kInput, kChange,
  kCount
};
constexpr int kEventTypeCount = static_cast<int>(EventType::kCount);

const wchar_t* EventName(EventType type);  // "click"
bool FindEventType(const std::wstring& name, EventType* out);
bool EventBubbles(EventType type);

class EventHandlers {
 public:
  EventHandlers() = default;
  ~EventHandlers() { Clear(); }
  EventHandlers(const EventHandlers&) = delete;
  EventHandlers& operator=(const EventHandlers&) = delete;

  // The on* function (not AddRef'd), or null.
  IDispatch* Handler(EventType type) const { return m_handlers[static_cast<int>(type)].Get(); }
  void SetHandler(EventType type, IDispatch* function);
  // Attribute text waiting to be compiled; empty when none.
  const std::wstring& Source(EventType type) const { return m_sources[static_cast<int>(type)]; }
  void SetSource(EventType type, const std::wstring& code);

  void AddListener(EventType type, IDispatch* function);
  void RemoveListener(EventType type, IDispatch* function);
  // addEventListener / removeEventListener: types outside the subset are
  // ignored.
  void ChangeListener(const std::wstring& type, IDispatch* function, bool add);
  // The listeners of a type, held while the caller runs them.
  std::vector<winkit::ComPtr<IDispatch>> Listeners(EventType type) const;
  bool HasAny(EventType type) const;

  void Clear();

 private:
  winkit::ComPtr<IDispatch> m_handlers[kEventTypeCount];
  std::wstring m_sources[kEventTypeCount];
  struct Listener {
    EventType type;
    winkit::ComPtr<IDispatch> function;
  };
  std::vector<Listener> m_listeners;
};

}  // namespace html

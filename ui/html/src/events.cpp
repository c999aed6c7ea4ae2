/*
 * Maps event types to their script names and stores the script functions that answer them. Each
 * type has one handler slot, filled by either a function or source text, while listeners of all
 * types share one list in the order they were added. The integer value of the type indexes the
 * names, handlers and sources alike.
 */
#include "html/events.h"

#include "html/script_object.h"

namespace html {

namespace {
// The position in this table is the numeric value of the type, so the order must match the
// enumeration.
const wchar_t* const kNames[kEventTypeCount] = {
    L"click",   L"dblclick", L"mousedown", L"mouseup", L"mouseover", L"mouseout", L"contextmenu", L"keydown",
    L"keyup",   L"keypress", L"focus",     L"blur",    L"load",      L"error",    L"input",       L"change",
};
}

const wchar_t* EventName(EventType type) { return kNames[static_cast<int>(type)]; }

bool FindEventType(const std::wstring& name, EventType* out) {
  for (int i = 0; i < kEventTypeCount; ++i) {
    if (name == kNames[i]) {
      *out = static_cast<EventType>(i);
      return true;
    }
  }
  return false;
}

bool EventBubbles(EventType type) {
  return type != EventType::kFocus && type != EventType::kBlur && type != EventType::kLoad &&
         type != EventType::kError;
}

void EventHandlers::SetHandler(EventType type, IDispatch* function) {
  int i = static_cast<int>(type);
  // Setting a function drops the source text, so a slot does not hold both.
  m_handlers[i] = Hold(function);
  m_sources[i].clear();
}

void EventHandlers::SetSource(EventType type, const std::wstring& code) {
  // This must come before the assignment below, because SetHandler clears the source as well.
  SetHandler(type, nullptr);
  m_sources[static_cast<int>(type)] = code;
}

void EventHandlers::AddListener(EventType type, IDispatch* function) {
  if (!function) return;
  for (const Listener& listener : m_listeners) {
    // Functions are compared by pointer. The same function may be listed once for each type, and
    // adding it again keeps its first place.
    if (listener.type == type && listener.function.Get() == function) return;
  }
  m_listeners.push_back({type, Hold(function)});
}

void EventHandlers::RemoveListener(EventType type, IDispatch* function) {
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    if (m_listeners[i].type == type && m_listeners[i].function.Get() == function) {
      // Dropped once the list no longer holds it.
      winkit::ComPtr<IDispatch> removed = std::move(m_listeners[i].function);
      m_listeners.erase(m_listeners.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void EventHandlers::ChangeListener(const std::wstring& name, IDispatch* function, bool add) {
  EventType type;
  // An unknown event name is ignored without an error.
  if (!FindEventType(name, &type)) return;
  if (add) {
    AddListener(type, function);
  } else {
    RemoveListener(type, function);
  }
}

// Returns a separate list with its own references, so a listener that adds or removes others while
// the caller walks it does not disturb the walk.
std::vector<winkit::ComPtr<IDispatch>> EventHandlers::Listeners(EventType type) const {
  std::vector<winkit::ComPtr<IDispatch>> out;
  for (const Listener& listener : m_listeners) {
    if (listener.type != type) continue;
    out.push_back(Hold(listener.function.Get()));
  }
  return out;
}

bool EventHandlers::HasAny(EventType type) const {
  int i = static_cast<int>(type);
  // A handler present only as source text counts too.
  if (m_handlers[i] || !m_sources[i].empty()) return true;
  for (const Listener& listener : m_listeners) {
    if (listener.type == type) return true;
  }
  return false;
}

void EventHandlers::Clear() {
  for (winkit::ComPtr<IDispatch>& handler : m_handlers) handler.Reset();
  for (std::wstring& source : m_sources) source.clear();
  // Emptied before the functions go, should dropping one come back here.
  std::vector<Listener> listeners;
  listeners.swap(m_listeners);
}

}  // namespace html

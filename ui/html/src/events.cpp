#include "html/events.h"

namespace html {

namespace {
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
  if (function) function->AddRef();
  if (m_handlers[i]) m_handlers[i]->Release();
  m_handlers[i] = function;
  m_sources[i].clear();
}

void EventHandlers::SetSource(EventType type, const std::wstring& code) {
  SetHandler(type, nullptr);
  m_sources[static_cast<int>(type)] = code;
}

void EventHandlers::AddListener(EventType type, IDispatch* function) {
  if (!function) return;
  for (const Listener& listener : m_listeners) {
    if (listener.type == type && listener.function == function) return;
  }
  function->AddRef();
  m_listeners.push_back({type, function});
}

void EventHandlers::RemoveListener(EventType type, IDispatch* function) {
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    if (m_listeners[i].type == type && m_listeners[i].function == function) {
      IDispatch* removed = m_listeners[i].function;
      m_listeners.erase(m_listeners.begin() + static_cast<std::ptrdiff_t>(i));
      removed->Release();
      return;
    }
  }
}

std::vector<IDispatch*> EventHandlers::Listeners(EventType type) const {
  std::vector<IDispatch*> out;
  for (const Listener& listener : m_listeners) {
    if (listener.type != type) continue;
    listener.function->AddRef();
    out.push_back(listener.function);
  }
  return out;
}

bool EventHandlers::HasAny(EventType type) const {
  int i = static_cast<int>(type);
  if (m_handlers[i] || !m_sources[i].empty()) return true;
  for (const Listener& listener : m_listeners) {
    if (listener.type == type) return true;
  }
  return false;
}

void EventHandlers::Clear() {
  for (IDispatch*& handler : m_handlers) {
    if (handler) handler->Release();
    handler = nullptr;
  }
  for (std::wstring& source : m_sources) source.clear();
  std::vector<Listener> listeners;
  listeners.swap(m_listeners);
  for (Listener& listener : listeners) listener.function->Release();
}

}  // namespace html

// The page's `window`, and the event object handed to handlers.
#pragma once

#include <windows.h>

#include <string>

#include "html/events.h"
#include "html/node.h"
#include "html/script_object.h"

namespace html {

class Document;

// What an event carries besides its type and target.
struct EventInit {
  long keyCode = 0;
  long charCode = 0;
  long button = 0;
  POINT client = {0, 0};  // CSS pixels
  POINT screen = {0, 0};
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

class EventObject final : public ScriptObject {
 public:
  static EventObject* Create(EventType type, Node* target, const EventInit& init);

  void SetCurrentTarget(Node* node) { m_current = node; }
  bool DefaultPrevented() const { return m_prevented; }
  void PreventDefault() { m_prevented = true; }
  bool PropagationStopped() const { return m_stopped; }

 protected:
  const MemberTable& Members() const override;

 private:
  EventObject(EventType type, Node* target, const EventInit& init);
  ~EventObject() override = default;

  EventType m_type;
  winkit::ComPtr<Node> m_target;
  Node* m_current = nullptr;  // not held: valid while the event is dispatched
  EventInit m_init;
  bool m_prevented = false;
  bool m_stopped = false;
};

class WindowObject final : public ScriptObject {
 public:
  static WindowObject* Create(Document* document);

  EventHandlers& Handlers() { return m_handlers; }
  // window.event while a handler runs (not counted: the dispatcher holds it).
  void SetEvent(IDispatch* event) { m_event = event; }
  IDispatch* CurrentEvent() const { return m_event; }
  void Detach() { m_document = nullptr; }
  void ReleaseScriptReferences() override;

 protected:
  const MemberTable& Members() const override;

 private:
  explicit WindowObject(Document* document) : m_document(document) {}
  ~WindowObject() override = default;

  Document* m_document;
  EventHandlers m_handlers;
  IDispatch* m_event = nullptr;
};

}  // namespace html

#include "html/window_object.h"

#include "html/collections.h"
#include "html/document.h"
#include "html/node.h"
#include "html/text.h"

namespace html {

EventObject* EventObject::Create(EventType type, Node* target, const EventInit& init) {
  EventObject* event = new EventObject(type, target, init);
  event->AddRef();
  return event;
}

EventObject::EventObject(EventType type, Node* target, const EventInit& init)
    : m_type(type), m_target(Hold(target)), m_init(init) {}

const MemberTable& EventObject::Members() const {
  using M = MembersOf<EventObject>;
  // A read-only number or flag of what the event carries.
  auto number = [](const wchar_t* name, long (*value)(const EventInit& init)) {
    return M::Property(name, [value](EventObject& event, VARIANT* result) { SetInt(result, value(event.m_init)); });
  };
  auto flag = [](const wchar_t* name, bool EventInit::*value) {
    return M::Property(name, [value](EventObject& event, VARIANT* result) { SetBool(result, event.m_init.*value); });
  };
  // keyCode and which: the key of a key event (the character of keypress);
  // for mouse events `which` numbers the buttons from 1.
  auto key = [](const wchar_t* name, bool which) {
    return M::Property(name, [which](EventObject& event, VARIANT* result) {
      EventType type = event.m_type;
      bool key = type == EventType::kKeyDown || type == EventType::kKeyUp || type == EventType::kKeyPress;
      long code = type == EventType::kKeyPress ? event.m_init.charCode : event.m_init.keyCode;
      SetInt(result, key || !which ? code : event.m_init.button + 1);
    });
  };
  static const MemberTable table = {
      M::Property(L"type", [](EventObject& event, VARIANT* result) { SetString(result, EventName(event.m_type)); }),
      M::Property(L"target", [](EventObject& event, VARIANT* result) { SetObject(result, event.m_target.Get()); }),
      M::Property(L"srcElement", [](EventObject& event, VARIANT* result) { SetObject(result, event.m_target.Get()); }),
      M::Property(L"currentTarget", [](EventObject& event, VARIANT* result) { SetObject(result, event.m_current); }),
      key(L"keyCode", false),
      key(L"which", true),
      number(L"charCode", [](const EventInit& init) { return init.charCode; }),
      number(L"button", [](const EventInit& init) { return init.button; }),
      number(L"clientX", [](const EventInit& init) -> long { return init.client.x; }),
      number(L"clientY", [](const EventInit& init) -> long { return init.client.y; }),
      number(L"screenX", [](const EventInit& init) -> long { return init.screen.x; }),
      number(L"screenY", [](const EventInit& init) -> long { return init.screen.y; }),
      flag(L"ctrlKey", &EventInit::ctrl),
      flag(L"shiftKey", &EventInit::shift),
      flag(L"altKey", &EventInit::alt),
      M::Method(L"preventDefault", [](EventObject& event, CallArgs&, VARIANT*) { event.m_prevented = true; }),
      M::Method(L"stopPropagation", [](EventObject& event, CallArgs&, VARIANT*) { event.m_stopped = true; }),
      M::Property(
          L"returnValue", [](EventObject& event, VARIANT* result) { SetBool(result, !event.m_prevented); },
          [](EventObject& event, CallArgs& args) {
            const VARIANT* value = args.PutValue();
            if (value && value->vt == VT_BOOL && !value->boolVal) event.m_prevented = true;
          }),
      M::Property(
          L"cancelBubble", [](EventObject& event, VARIANT* result) { SetBool(result, event.m_stopped); },
          [](EventObject& event, CallArgs& args) {
            const VARIANT* value = args.PutValue();
            if (value && value->vt == VT_BOOL && value->boolVal) event.m_stopped = true;
          }),
      M::Property(L"defaultPrevented",
                  [](EventObject& event, VARIANT* result) { SetBool(result, event.m_prevented); }),
  };
  return table;
}

WindowObject* WindowObject::Create(Document* document) {
  WindowObject* window = new WindowObject(document);
  window->AddRef();
  return window;
}

void WindowObject::ReleaseScriptReferences() {
  ScriptObject::ReleaseScriptReferences();
  m_handlers.Clear();
}

const MemberTable& WindowObject::Members() const {
  using M = MembersOf<WindowObject>;
  auto self = [](WindowObject& window, VARIANT* result) { SetObject(result, &window); };
  auto timer = [](bool repeat) {
    return [repeat](WindowObject& window, CallArgs& args, VARIANT* result) {
      Document* document = window.m_document;
      if (!document) {
        SetInt(result, 0);
        return;
      }
      IDispatch* function = args.Object(0);
      std::wstring code = function ? std::wstring() : args.String(0);
      long delay = args.Int(1);
      SetInt(result, document->AddTimer(function, code, delay < 0 ? 0 : static_cast<UINT>(delay), repeat));
    };
  };
  auto clearTimer = [](WindowObject& window, CallArgs& args, VARIANT*) {
    if (window.m_document) window.m_document->RemoveTimer(args.Int(0));
  };
  auto scroll = [](bool by) {
    return [by](WindowObject& window, CallArgs& args, VARIANT*) {
      Document* document = window.m_document;
      if (!document) return;
      float scale = document->Scale();
      int x = static_cast<int>(args.Number(0) * scale), y = static_cast<int>(args.Number(1) * scale);
      if (args.IsMissing(0)) x = 0;
      if (args.IsMissing(1)) y = 0;
      if (by) {
        POINT at = document->ScrollPosition();
        x += at.x;
        y += at.y;
      }
      document->ScrollTo(x, y);
    };
  };
  // pageXOffset ...: a length of the view, in CSS pixels.
  auto view = [](const wchar_t* name, long (*measure)(POINT scroll, SIZE viewport)) {
    return M::Property(name, [measure](WindowObject& window, VARIANT* result) {
      Document* document = window.m_document;
      long value = 0;
      if (document) {
        long device = measure(document->ScrollPosition(), document->ViewportSize());
        value = static_cast<long>(device / document->Scale() + 0.5f);
      }
      SetInt(result, value);
    });
  };
  static const MemberTable table = {
      M::Property(L"document",
                  [](WindowObject& window, VARIANT* result) {
                    SetObject(result, window.m_document ? window.m_document->Root() : nullptr);
                  }),
      M::Property(L"external",
                  [](WindowObject& window, VARIANT* result) {
                    winkit::ComPtr<IDispatch> external;
                    Document* document = window.m_document;
                    if (document && document->Host()) document->Host()->GetExternal(external.Receive());
                    SetObject(result, external.Get());
                  }),
      M::Property(L"event", [](WindowObject& window, VARIANT* result) { SetObject(result, window.m_event); }),
      M::Property(L"window", self),
      M::Property(L"self", self),
      M::Method(L"setTimeout", timer(false)),
      M::Method(L"clearTimeout", clearTimer),
      M::Method(L"setInterval", timer(true)),
      M::Method(L"clearInterval", clearTimer),
      M::Method(L"scrollTo", scroll(false)),
      M::Method(L"scrollBy", scroll(true)),
      view(L"pageXOffset", [](POINT scroll, SIZE) -> long { return scroll.x; }),
      view(L"pageYOffset", [](POINT scroll, SIZE) -> long { return scroll.y; }),
      view(L"innerWidth", [](POINT, SIZE viewport) -> long { return viewport.cx; }),
      view(L"innerHeight", [](POINT, SIZE viewport) -> long { return viewport.cy; }),
      M::Method(L"addEventListener",
                [](WindowObject& window, CallArgs& args, VARIANT*) {
                  window.m_handlers.ChangeListener(args.String(0), args.Object(1), true);
                }),
      M::Method(L"removeEventListener",
                [](WindowObject& window, CallArgs& args, VARIANT*) {
                  window.m_handlers.ChangeListener(args.String(0), args.Object(1), false);
                }),
      M::Property(
          L"onload",
          [](WindowObject& window, VARIANT* result) {
            SetObject(result, window.m_handlers.Handler(EventType::kLoad));
          },
          [](WindowObject& window, CallArgs& args) {
            const VARIANT* value = args.PutValue();
            window.m_handlers.SetHandler(EventType::kLoad,
                                         value && value->vt == VT_DISPATCH ? value->pdispVal : nullptr);
          }),
  };
  return table;
}

}  // namespace html

#include "html/window_object.h"

#include "html/collections.h"
#include "html/document.h"
#include "html/node.h"
#include "html/text.h"

namespace html {

namespace {

enum WindowDispid : DISPID {
  kDocument = 400, kExternal, kEvent, kWindow, kSelf, kSetTimeout, kClearTimeout, kSetInterval, kClearInterval,
  kScrollTo, kScrollBy, kPageXOffset, kPageYOffset, kInnerWidth, kInnerHeight,
  kAddEventListener = 21, kRemoveEventListener = 22,
};

const MemberInfo kWindowMembers[] = {
    {L"document", kDocument, false},         {L"external", kExternal, false},
    {L"event", kEvent, false},               {L"window", kWindow, false},
    {L"self", kSelf, false},                 {L"setTimeout", kSetTimeout, true},
    {L"clearTimeout", kClearTimeout, true},  {L"setInterval", kSetInterval, true},
    {L"clearInterval", kClearInterval, true}, {L"scrollTo", kScrollTo, true},
    {L"scrollBy", kScrollBy, true},          {L"pageXOffset", kPageXOffset, false},
    {L"pageYOffset", kPageYOffset, false},   {L"innerWidth", kInnerWidth, false},
    {L"innerHeight", kInnerHeight, false},   {L"addEventListener", kAddEventListener, true},
    {L"removeEventListener", kRemoveEventListener, true}, {L"onload", HandlerDispid(EventType::kLoad), false},
    {nullptr, 0, false},
};

enum EventDispid : DISPID {
  kType = 1, kTarget, kSrcElement, kCurrentTarget, kKeyCode, kWhich, kCharCode, kButton, kClientX, kClientY,
  kScreenX, kScreenY, kCtrlKey, kShiftKey, kAltKey, kPreventDefault, kStopPropagation, kReturnValue,
  kCancelBubble, kDefaultPrevented,
};

const MemberInfo kEventMembers[] = {
    {L"type", kType, false},           {L"target", kTarget, false},
    {L"srcElement", kSrcElement, false}, {L"currentTarget", kCurrentTarget, false},
    {L"keyCode", kKeyCode, false},     {L"which", kWhich, false},
    {L"charCode", kCharCode, false},   {L"button", kButton, false},
    {L"clientX", kClientX, false},     {L"clientY", kClientY, false},
    {L"screenX", kScreenX, false},     {L"screenY", kScreenY, false},
    {L"ctrlKey", kCtrlKey, false},     {L"shiftKey", kShiftKey, false},
    {L"altKey", kAltKey, false},       {L"preventDefault", kPreventDefault, true},
    {L"stopPropagation", kStopPropagation, true}, {L"returnValue", kReturnValue, false},
    {L"cancelBubble", kCancelBubble, false}, {L"defaultPrevented", kDefaultPrevented, false},
    {nullptr, 0, false},
};

}  // namespace

EventObject* EventObject::Create(EventType type, Node* target, const EventInit& init) {
  EventObject* event = new EventObject(type, target, init);
  event->AddRef();
  return event;
}

EventObject::EventObject(EventType type, Node* target, const EventInit& init)
    : m_type(type), m_target(target), m_init(init) {
  if (m_target) m_target->AddRef();
}

EventObject::~EventObject() {
  if (m_target) m_target->Release();
}

const MemberInfo* EventObject::Members() const { return kEventMembers; }

HRESULT EventObject::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  bool put = kind == CallKind::kPut;
  switch (id) {
    case kType:
      if (!put) SetString(result, EventName(m_type));
      return S_OK;
    case kTarget:
    case kSrcElement:
      if (!put) SetObject(result, m_target);
      return S_OK;
    case kCurrentTarget:
      if (!put) SetObject(result, m_current);
      return S_OK;
    case kKeyCode:
    case kWhich: {
      if (put) return S_OK;
      bool key = m_type == EventType::kKeyDown || m_type == EventType::kKeyUp || m_type == EventType::kKeyPress;
      long code = m_type == EventType::kKeyPress ? m_init.charCode : m_init.keyCode;
      // For mouse events `which` numbers the buttons from 1.
      SetInt(result, key || id == kKeyCode ? code : m_init.button + 1);
      return S_OK;
    }
    case kCharCode:
      if (!put) SetInt(result, m_init.charCode);
      return S_OK;
    case kButton:
      if (!put) SetInt(result, m_init.button);
      return S_OK;
    case kClientX:
    case kClientY:
      if (!put) SetInt(result, id == kClientX ? m_init.client.x : m_init.client.y);
      return S_OK;
    case kScreenX:
    case kScreenY:
      if (!put) SetInt(result, id == kScreenX ? m_init.screen.x : m_init.screen.y);
      return S_OK;
    case kCtrlKey:
      if (!put) SetBool(result, m_init.ctrl);
      return S_OK;
    case kShiftKey:
      if (!put) SetBool(result, m_init.shift);
      return S_OK;
    case kAltKey:
      if (!put) SetBool(result, m_init.alt);
      return S_OK;
    case kPreventDefault:
      m_prevented = true;
      return S_OK;
    case kStopPropagation:
      m_stopped = true;
      return S_OK;
    case kReturnValue:
      if (put) {
        const VARIANT* value = args.PutValue();
        if (value && value->vt == VT_BOOL && !value->boolVal) m_prevented = true;
      } else {
        SetBool(result, !m_prevented);
      }
      return S_OK;
    case kCancelBubble:
      if (put) {
        if (args.PutValue() && args.PutValue()->vt == VT_BOOL && args.PutValue()->boolVal) m_stopped = true;
      } else {
        SetBool(result, m_stopped);
      }
      return S_OK;
    case kDefaultPrevented:
      if (!put) SetBool(result, m_prevented);
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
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

const MemberInfo* WindowObject::Members() const { return kWindowMembers; }

HRESULT WindowObject::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  bool put = kind == CallKind::kPut;
  Document* document = m_document;
  switch (id) {
    case kDocument:
      if (!put) SetObject(result, document ? document->Root() : nullptr);
      return S_OK;
    case kExternal: {
      if (put) return S_OK;
      IDispatch* external = nullptr;
      if (document && document->Host()) document->Host()->GetExternal(&external);
      SetObject(result, external);
      if (external) external->Release();
      return S_OK;
    }
    case kEvent:
      if (!put) SetObject(result, m_event);
      return S_OK;
    case kWindow:
    case kSelf:
      if (!put) SetObject(result, this);
      return S_OK;
    case kSetTimeout:
    case kSetInterval: {
      if (!document) {
        SetInt(result, 0);
        return S_OK;
      }
      IDispatch* function = args.Object(0);
      std::wstring code = function ? std::wstring() : args.String(0);
      long delay = args.Int(1);
      long timer = document->AddTimer(function, code, delay < 0 ? 0 : static_cast<UINT>(delay), id == kSetInterval);
      SetInt(result, timer);
      return S_OK;
    }
    case kClearTimeout:
    case kClearInterval:
      if (document) document->RemoveTimer(args.Int(0));
      return S_OK;
    case kScrollTo:
    case kScrollBy:
      if (document) {
        float scale = document->Scale();
        int x = static_cast<int>(args.Number(0) * scale), y = static_cast<int>(args.Number(1) * scale);
        if (args.IsMissing(0)) x = 0;
        if (args.IsMissing(1)) y = 0;
        if (id == kScrollBy) {
          POINT at = document->ScrollPosition();
          x += at.x;
          y += at.y;
        }
        document->ScrollTo(x, y);
      }
      return S_OK;
    case kPageXOffset:
    case kPageYOffset:
    case kInnerWidth:
    case kInnerHeight: {
      if (put) return S_OK;
      long value = 0;
      if (document) {
        POINT at = document->ScrollPosition();
        SIZE size = document->ViewportSize();
        long device = id == kPageXOffset ? at.x : id == kPageYOffset ? at.y : id == kInnerWidth ? size.cx : size.cy;
        value = static_cast<long>(device / document->Scale() + 0.5f);
      }
      SetInt(result, value);
      return S_OK;
    }
    case kAddEventListener:
    case kRemoveEventListener: {
      EventType type;
      if (FindEventType(args.String(0), &type)) {
        if (id == kAddEventListener) {
          m_handlers.AddListener(type, args.Object(1));
        } else {
          m_handlers.RemoveListener(type, args.Object(1));
        }
      }
      return S_OK;
    }
    default:
      break;
  }
  if (id == HandlerDispid(EventType::kLoad)) {
    if (put) {
      const VARIANT* value = args.PutValue();
      m_handlers.SetHandler(EventType::kLoad, value && value->vt == VT_DISPATCH ? value->pdispVal : nullptr);
    } else {
      SetObject(result, m_handlers.Handler(EventType::kLoad));
    }
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace html

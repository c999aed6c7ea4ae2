#include "html/style_object.h"

#include <vector>

#include "html/collections.h"
#include "html/text.h"

namespace html {

namespace {

constexpr DISPID kCssText = 1;
constexpr DISPID kPropertyBase = 100;

// Script names of the longhands, and the shorthands pages set most.
struct Shorthand {
  const wchar_t* script;
  const wchar_t* css;
};
const Shorthand kShorthands[] = {{L"margin", L"margin"},         {L"padding", L"padding"},
                                 {L"border", L"border"},         {L"borderTop", L"border-top"},
                                 {L"borderRight", L"border-right"}, {L"borderBottom", L"border-bottom"},
                                 {L"borderLeft", L"border-left"}, {L"borderWidth", L"border-width"},
                                 {L"borderStyle", L"border-style"}, {L"borderColor", L"border-color"},
                                 {L"background", L"background"}, {L"font", L"font"},
                                 {L"listStyle", L"list-style"}};
constexpr DISPID kShorthandBase = 200;

const std::vector<MemberInfo>& Table() {
  static const std::vector<MemberInfo> table = [] {
    std::vector<MemberInfo> out;
    out.push_back({L"cssText", kCssText, false});
    for (int i = 0; i < static_cast<int>(Property::kCount); ++i) {
      out.push_back({PropertyScriptName(static_cast<Property>(i)), kPropertyBase + i, false});
    }
    for (size_t i = 0; i < sizeof(kShorthands) / sizeof(kShorthands[0]); ++i) {
      out.push_back({kShorthands[i].script, kShorthandBase + static_cast<DISPID>(i), false});
    }
    out.push_back({nullptr, 0, false});
    return out;
  }();
  return table;
}

}  // namespace

StyleObject* StyleObject::Create(Element* element) {
  StyleObject* style = new StyleObject(element);
  style->AddRef();
  return style;
}

StyleObject::StyleObject(Element* element) : m_element(element) { m_element->AddRef(); }

StyleObject::~StyleObject() { m_element->Release(); }

const MemberInfo* StyleObject::Members() const { return Table().data(); }

HRESULT StyleObject::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  if (id == kCssText) {
    if (kind == CallKind::kPut) {
      m_element->SetInlineText(args.PutString());
    } else {
      SetString(result, m_element->InlineText());
    }
    return S_OK;
  }
  if (id >= kPropertyBase && id < kPropertyBase + static_cast<DISPID>(Property::kCount)) {
    Property property = static_cast<Property>(id - kPropertyBase);
    if (kind == CallKind::kPut) {
      const VARIANT* value = args.PutValue();
      std::wstring text = value && (value->vt == VT_NULL || value->vt == VT_EMPTY) ? std::wstring() : args.PutString();
      m_element->SetInlineProperty(property, text);
      return S_OK;
    }
    std::wstring value;
    for (const Declaration& d : m_element->InlineStyle()) {
      if (d.property == property) value = d.value;
    }
    SetString(result, value);
    return S_OK;
  }
  if (id >= kShorthandBase && id < kShorthandBase + static_cast<DISPID>(sizeof(kShorthands) / sizeof(kShorthands[0]))) {
    const Shorthand& shorthand = kShorthands[id - kShorthandBase];
    if (kind == CallKind::kPut) {
      std::wstring text = m_element->InlineText();
      // Appending the shorthand lets it replace the longhands it sets.
      m_element->SetInlineText(text + (text.empty() ? L"" : L"; ") + shorthand.css + L": " + args.PutString());
    } else {
      SetString(result, std::wstring());
    }
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace html

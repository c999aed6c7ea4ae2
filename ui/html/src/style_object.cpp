/*
 * Gives script access to an element's inline style. Reads and writes go straight to the element,
 * so the object keeps no copy that could go stale. Longhands are handled one property at a time,
 * while shorthands are written by extending the inline text.
 */
#include "html/style_object.h"

#include "html/text.h"

namespace html {

namespace {

// Script names of the shorthands pages set most (the longhands' names are
// the properties' own).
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

}  // namespace

// The added reference is for the caller, who has to release it.
StyleObject* StyleObject::Create(Element* element) {
  StyleObject* style = new StyleObject(element);
  style->AddRef();
  return style;
}

StyleObject::StyleObject(Element* element) : m_element(Hold(element)) {}

const MemberTable& StyleObject::Members() const {
  using M = MembersOf<StyleObject>;
  // Built on the first call and shared by all style objects. The accessors therefore receive the
  // object as an argument and capture only what belongs to the member.
  static const MemberTable table = [] {
    MemberTable out;
    out.push_back(M::Property(
        L"cssText", [](StyleObject& style, VARIANT* result) { SetString(result, style.m_element->InlineText()); },
        [](StyleObject& style, CallArgs& args) { style.m_element->SetInlineText(args.PutString()); }));
    // Covers each Property value below kCount, so a new longhand gets its script member without a
    // change here.
    for (int i = 0; i < static_cast<int>(Property::kCount); ++i) {
      Property property = static_cast<Property>(i);
      out.push_back(M::Property(
          PropertyScriptName(property),
          [property](StyleObject& style, VARIANT* result) {
            std::wstring value;
            // The loop runs to the end so that the last of several declarations is returned. A
            // property not set inline reads as an empty string.
            for (const Declaration& d : style.m_element->InlineStyle()) {
              if (d.property == property) value = d.value;
            }
            SetString(result, value);
          },
          [property](StyleObject& style, CallArgs& args) {
            // Null and empty variants are turned into an empty string here, without going through
            // PutString.
            const VARIANT* value = args.PutValue();
            std::wstring text =
                value && (value->vt == VT_NULL || value->vt == VT_EMPTY) ? std::wstring() : args.PutString();
            style.m_element->SetInlineProperty(property, text);
          }));
    }
    // A shorthand reads as empty.
    for (const Shorthand& shorthand : kShorthands) {
      const wchar_t* css = shorthand.css;
      out.push_back(M::Property(
          shorthand.script, [](StyleObject&, VARIANT* result) { SetString(result, std::wstring()); },
          [css](StyleObject& style, CallArgs& args) {
            // With "color: red" present, setting margin to 4px gives "color: red; margin: 4px".
            // Empty text gets no separator.
            std::wstring text = style.m_element->InlineText();
            // Appending the shorthand lets it replace the longhands it sets.
            style.m_element->SetInlineText(text + (text.empty() ? L"" : L"; ") + css + L": " + args.PutString());
          }));
    }
    return out;
  }();
  return table;
}

}  // namespace html

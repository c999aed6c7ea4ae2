// element.style: the element's inline declarations by script name
// (backgroundColor) and as cssText.
#pragma once

#include "html/node.h"
#include "html/script_object.h"

namespace html {

class StyleObject final : public ScriptObject {
 public:
  // `element` is held.
  static StyleObject* Create(Element* element);

 protected:
  const MemberInfo* Members() const override;
  HRESULT Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) override;

 private:
  explicit StyleObject(Element* element);
  ~StyleObject() override;
  Element* m_element;
};

}  // namespace html

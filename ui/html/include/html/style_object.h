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
  const MemberTable& Members() const override;

 private:
  explicit StyleObject(Element* element);
  ~StyleObject() override = default;
  winkit::ComPtr<Element> m_element;
};

}  // namespace html

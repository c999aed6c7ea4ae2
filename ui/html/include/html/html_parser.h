// The forgiving HTML parser of the page subset: markup into nodes of a
// Document. It never fails: unknown or broken markup is read as text,
// dropped or closed where a browser would roughly do the same.
#pragma once

#include <string>

namespace html {

class Document;
class Element;
class Node;

class ParseObserver {
 public:
  // A script, style, link or title element has been read whole. False
  // stops the parse (the document closed meanwhile).
  virtual bool ElementComplete(Element* element) = 0;

 protected:
  ~ParseObserver() = default;
};

constexpr int kMaxDepth = 200;

// Character references of `text` replaced (page_subset.h lists the names).
std::wstring DecodeEntities(const std::wstring& text);

// A whole page into `root` (a DocumentNode): html, head and body are made
// when the markup leaves them out.
void ParseDocument(const std::wstring& markup, Document* document, Node* root, ParseObserver* observer);
// Markup appended to `parent` (innerHTML); html, head and body tags are ignored.
void ParseFragment(const std::wstring& markup, Document* document, Node* parent);

}  // namespace html

// The child window a page paints in, and the native edit fields of its
// text inputs. Both are thin: every message goes to the Document.
#pragma once

#include <windows.h>

#include <winkit/subclass.h>
#include <winkit/window_impl.h>

namespace html {

class Document;
class Element;

class PageWindow final : public winkit::WindowImpl<PageWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoPageWindow", CS_DBLCLKS, 0, IDC_ARROW}; }

  explicit PageWindow(Document* document) : m_document(document) {}
  // The document is going: messages still arriving are left alone.
  void Detach() { m_document = nullptr; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnFinalMessage(HWND window) override { delete this; }

 private:
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnScroll(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnWheel(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseMove(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnButton(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnContextMenu(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetCursor(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnKey(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnImage(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCommand(WORD code, WORD id, HWND control, bool&);
  LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, bool&);

  Document* m_document;
};

// The native edit field of an <input type=text>: its keys and focus
// become page events first.
class InputField final : public winkit::SubclassedWindow {
 public:
  InputField(Document* document, Element* element) : m_document(document), m_element(element) {}
  void Detach() { m_document = nullptr; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnFinalMessage(HWND window) override { delete this; }

 private:
  Document* m_document;
  Element* m_element;
};

}  // namespace html

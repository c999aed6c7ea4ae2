// The page document: loads a page (res:// and markup), builds its tree,
// runs its scripts in the platform's script engine, styles, lays out and
// paints it in its own child window, and turns the user's input into page
// events. What a page may use is listed in page_subset.h.
//
// A Document is reference counted (plain count, user-interface thread
// only); every entry from the system (window messages, timers, image
// results) holds a reference while it runs, so a page that makes its host
// close it from inside a handler is safe. Close ends the script engine,
// drops every handler script gave and destroys the window; the nodes that
// others still hold stay valid but inert.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <winkit/com_ptr.h>
#include <winkit/doc_host_ui_handler.h>

#include "html/css.h"
#include "html/events.h"

namespace html {

class DocumentNode;
class Element;
class Node;
class ScriptEngine;
class WindowObject;
class PageWindow;
class ImageLoader;
class FontCache;
struct ImageResource;
struct LayoutResult;
struct EventInit;

class Document {
 public:
  typedef std::function<void(const std::wstring& message)> ErrorSink;

  // A document with its page window as a child of `parent`; with a null
  // parent the window is a message-only one (no painting; for tests that
  // lay out at SetBounds' size). `host` may be null; it is not counted (it
  // owns the document and closes it before it goes).
  static Document* Create(HWND parent, winkit::IDocHostUIHandlerDispatch* host);

  ULONG AddRef() { return ++m_refCount; }
  ULONG Release();

  // Loads a URL synchronously (see page_subset.h); the old page is closed
  // first. A load asked for while one runs is kept and starts when it ends
  // (S_OK now). Failures: INET_E_UNKNOWN_PROTOCOL, INET_E_RESOURCE_NOT_FOUND,
  // E_OUTOFMEMORY, or the load after the chain bound (E_ABORT).
  HRESULT Load(const std::wstring& url);
  // Loads markup as the page at `url` (relative URLs resolve against it).
  HRESULT LoadMarkup(const std::wstring& markup, const std::wstring& url);
  void Close();
  bool IsClosed() const { return m_closed; }

  const std::wstring& Url() const { return m_url; }
  DocumentNode* Root() const { return m_root.Get(); }
  // The script engine's global object (not AddRef'd), null without a page.
  IDispatch* Script() const;
  WindowObject* Window() const { return m_window.Get(); }
  HWND PageHandle() const;
  void SetBounds(const RECT& rect);
  // Keys the page takes before the message is dispatched (Tab, Enter on a
  // link, and what a keydown handler prevents); S_OK when it took it.
  HRESULT TranslateAccelerator(const MSG* message);

  // Styles and lays out now when something changed.
  void UpdateLayout();
  // Paints the page (page area at the current scroll position) into `dc`.
  void Paint(HDC dc, const RECT& clientArea);
  const LayoutResult& Layout() const { return *m_layout; }
  POINT ScrollPosition() const { return m_scroll; }
  SIZE ViewportSize() const;
  void ScrollTo(int x, int y);

  void SetErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }
  const std::vector<std::wstring>& ScriptErrors() const { return m_errors; }
  // Images still being fetched.
  size_t PendingImages() const { return m_pendingImages; }

  // Hooks of the nodes and the script objects.
  void RegisterNode(Node* node);
  void UnregisterNode(Node* node);
  void NodeRemoved(Node* node);
  void Invalidate();
  void AttributeChanged(Element* element, const std::wstring& name);
  void ParseFragment(const std::wstring& markup, Node* into);
  // Compiles on* attribute text into a function (null on a script error).
  IDispatch* CompileHandler(const std::wstring& code);
  // The on* handler of `target`'s type, compiled from its source if needed.
  IDispatch* HandlerOf(EventHandlers& handlers, EventType type);
  Element* FocusedElement() const { return m_focus; }
  void Focus(Element* element);
  void Blur(Element* element);
  void Click(Element* element);
  void ScrollIntoView(Element* element);
  Element* ElementFromPoint(int x, int y);
  std::wstring ResolveUrl(const std::wstring& url) const;
  std::wstring Title() const;
  const wchar_t* ReadyState() const { return m_ready ? L"complete" : L"loading"; }
  void DestroyControl(Element* element);
  winkit::IDocHostUIHandlerDispatch* Host() const { return m_host; }
  // Fires an event at `target` (an element, or null for the document
  // node); false when a handler prevented the default.
  bool FireEvent(Node* target, EventType type, const EventInit& init);
  void ReportScriptError(const std::wstring& message);
  float Scale() const { return m_scale; }

  // Timers of window.setTimeout and setInterval.
  long AddTimer(IDispatch* function, const std::wstring& code, UINT milliseconds, bool repeat);
  void RemoveTimer(long id);

  // Messages of the page window.
  void OnPaint(HWND window);
  void OnSize();
  void OnScroll(int bar, WORD code);
  void OnWheel(int delta);
  void OnMouseMove(POINT point);
  void OnMouseLeave();
  void OnButtonDown(POINT point, bool right, WPARAM keys);
  void OnButtonUp(POINT point, bool right, WPARAM keys);
  void OnDoubleClick(POINT point, WPARAM keys);
  bool OnContextMenu(HWND window, POINT screen);
  bool OnSetCursor(HWND window);
  bool OnKey(UINT message, WPARAM key, LPARAM flags, Element* target);
  void OnFocusChange(bool gained);
  void OnTimer(UINT_PTR id);
  void OnImageResult(LPARAM record);
  void OnControlCommand(HWND control, WORD code);
  // `other` is the window that loses or gains the focus in exchange.
  void OnControlFocus(Element* element, bool gained, HWND other);

  // The message of the image results (the page window's private message).
  static constexpr UINT kImageMessage = WM_APP + 0x31;

 private:
  friend class PageWindow;
  friend struct LoadObserver;

  Document(winkit::IDocHostUIHandlerDispatch* host);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  bool CreateWindowFor(HWND parent);
  HRESULT LoadNow(const std::wstring& url);
  HRESULT StartPage(const std::wstring& markup, const std::wstring& url);
  void ClosePage();
  void RunScriptElement(Element* script);
  void RunScriptText(const std::wstring& code, const std::wstring& source);
  void LoadLinkedSheet(Element* link);
  void CollectSheets(std::vector<const StyleSheet*>& out);
  void RequestImage(Element* image);
  void UpdateScrollBars();
  void SyncControls();
  void SetHover(Element* element, POINT point);
  void MoveFocus(bool backwards);
  void RunLink(Element* link);
  Element* HitTest(POINT client);
  bool FireMouse(Element* target, EventType type, POINT client, WPARAM keys, int button);
  void InvalidatePaint();
  DWORD HostFlags();
  Element* FindByControl(HWND control);

  ULONG m_refCount = 1;
  winkit::IDocHostUIHandlerDispatch* m_host;
  PageWindow* m_page = nullptr;
  std::wstring m_url;
  bool m_closed = false;
  bool m_ready = false;
  int m_loadDepth = 0;
  std::wstring m_pendingUrl;
  bool m_hasPending = false;

  winkit::ComPtr<DocumentNode> m_root;
  winkit::ComPtr<WindowObject> m_window;
  std::unique_ptr<ScriptEngine> m_script;
  std::unordered_set<Node*> m_nodes;  // every live node of the page (not counted)

  struct SheetEntry {
    const Element* owner;
    std::wstring text;
    std::unique_ptr<StyleSheet> sheet;
  };
  std::vector<SheetEntry> m_sheets;
  std::map<std::wstring, std::wstring> m_linkedSheets;  // URL -> text

  bool m_sheetsUseHover = false;
  bool m_paintPending = false;  // the page window is invalid as a whole
  bool m_styleDirty = true;
  bool m_layoutDirty = true;
  std::unique_ptr<LayoutResult> m_layout;
  std::unique_ptr<FontCache> m_fonts;
  float m_scale = 1;
  SIZE m_size = {0, 0};
  POINT m_scroll = {0, 0};
  bool m_updating = false;

  Element* m_focus = nullptr;
  Element* m_hover = nullptr;
  Element* m_pressed = nullptr;
  bool m_doubleClick = false;
  bool m_tracking = false;
  bool m_hasFocus = false;

  std::unique_ptr<ImageLoader> m_images;
  std::map<std::wstring, std::shared_ptr<ImageResource>> m_imageCache;
  size_t m_pendingImages = 0;

  struct Timer {
    winkit::ComPtr<IDispatch> function;
    std::wstring code;
    bool repeat;
  };
  std::map<long, Timer> m_timers;
  long m_nextTimer = 1;

  ErrorSink m_errorSink;
  std::vector<std::wstring> m_errors;
};

// Holds a reference for a scope (every entry point of the document).
class DocumentHold {
 public:
  explicit DocumentHold(Document* document) : m_document(document) { m_document->AddRef(); }
  ~DocumentHold() { m_document->Release(); }
  DocumentHold(const DocumentHold&) = delete;
  DocumentHold& operator=(const DocumentHold&) = delete;

 private:
  Document* m_document;
};

}  // namespace html

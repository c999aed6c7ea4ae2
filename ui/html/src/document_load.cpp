// Loading a page: its markup, its scripts where they stand, its linked
// sheets, and the load event; and closing it again.
#include <urlmon.h>

#include "html/document.h"
#include "html/html_parser.h"
#include "html/image.h"
#include "html/layout.h"
#include "html/node.h"
#include "html/page_window.h"
#include "html/resource_url.h"
#include "html/script_engine.h"
#include "html/text.h"
#include "html/window_object.h"

namespace html {

namespace {

// 2 << 20 is 2,097,152 bytes, applied separately to the page, each script file and each linked
// sheet.
constexpr size_t kMaxPageBytes = 2u << 20;
// Bounds pages whose scripts keep asking for yet another page.
constexpr int kMaxChainedLoads = 8;
constexpr size_t kMaxErrorsKept = 100;

}  // namespace

// Acts on elements as the parser completes them, so a script runs where it stands and sees only
// the tree built so far. The result turns false once a script has closed the document.
struct LoadObserver final : ParseObserver {
  explicit LoadObserver(Document* document) : m_document(document) {}
  bool ElementComplete(Element* element) override {
    if (element->Is(L"script")) {
      m_document->RunScriptElement(element);
    } else if (element->Is(L"link")) {
      m_document->LoadLinkedSheet(element);
    }
    return !m_document->m_closed;
  }
  Document* m_document;
};

// Called during a load, for instance from a page's script, it only notes the URL and returns S_OK;
// that result means queued, not loaded.
HRESULT Document::Load(const std::wstring& url) {
  if (m_closed) return E_UNEXPECTED;
  if (m_loadDepth > 0) {
    // Never inside itself: the newest request starts when this load ends.
    m_pendingUrl = url;
    m_hasPending = true;
    return S_OK;
  }
  DocumentHold hold(this);
  HRESULT hr = LoadNow(url);
  int chained = 0;
  while (m_hasPending && !m_closed) {
    // Cleared before the load, so a request made by the new page's scripts is seen by the next
    // round. Eight chained loads may follow the first; the ninth request ends with E_ABORT.
    m_hasPending = false;
    if (++chained > kMaxChainedLoads) return E_ABORT;
    hr = LoadNow(m_pendingUrl);
  }
  return hr;
}

HRESULT Document::LoadMarkup(const std::wstring& markup, const std::wstring& url) {
  if (m_closed) return E_UNEXPECTED;
  // Markup is not queued as a URL is, so the caller has to try again later.
  if (m_loadDepth > 0) return E_PENDING;
  DocumentHold hold(this);
  return StartPage(markup, url);
}

// Only res URLs and about:blank are loaded, the latter as empty markup. A failure returns before
// StartPage, so the page already shown stays.
HRESULT Document::LoadNow(const std::wstring& url) {
  std::string bytes;
  if (HasScheme(url, L"res")) {
    HRESULT hr = LoadResource(url, kMaxPageBytes, &bytes);
    if (FAILED(hr)) return hr;
  } else if (!EqualsIgnoreCase(url, L"about:blank")) {
    return INET_E_UNKNOWN_PROTOCOL;
  }
  return StartPage(Utf8ToText(bytes.data(), bytes.size()), url);
}

// Replaces the current page. Root, window object and script engine must exist before parsing
// starts, because scripts run during the parse.
HRESULT Document::StartPage(const std::wstring& markup, const std::wstring& url) {
  ClosePage();
  if (m_closed) return E_UNEXPECTED;
  m_url = url;
  m_ready = false;
  m_root = winkit::ComPtr<DocumentNode>::Adopt(DocumentNode::Create(this));
  m_window = winkit::ComPtr<WindowObject>::Adopt(WindowObject::Create(this));
  HRESULT hr = ScriptEngine::Create(m_window.Get(), PageHandle(),
                                    [this](const std::wstring& message) { ReportScriptError(message); }, &m_script);
  if (FAILED(hr)) {
    ReportScriptError(L"the script engine cannot start");
    return hr;
  }
  // Stays raised through the parse and the load handlers, so a Load from either is queued instead
  // of tearing down the page under the running script.
  ++m_loadDepth;
  LoadObserver observer(this);
  ParseDocument(markup, this, m_root.Get(), &observer);
  if (!m_closed && m_root) {
    // Set before the load events, so their handlers already find the page ready.
    m_ready = true;
    Invalidate();
    EventInit init;
    Element* body = m_root->Body();
    // The body's onload attribute is the window's load handler.
    if (body) FireEvent(body, EventType::kLoad, init);
    if (!m_closed && m_window) {
      // The window object is no node, so FireEvent cannot reach it. Its handler and then its
      // listeners are called by hand, with the document root as the event's target.
      auto event = winkit::ComPtr<EventObject>::Adopt(EventObject::Create(EventType::kLoad, m_root.Get(), init));
      winkit::ComPtr<WindowObject> window = Hold(m_window.Get());
      window->SetEvent(event.Get());
      if (IDispatch* found = window->Handlers().Handler(EventType::kLoad)) {
        winkit::ComPtr<IDispatch> handler = Hold(found);
        VARIANT argument, result;
        argument.vt = VT_DISPATCH;
        argument.pdispVal = event.Get();
        CallFunction(handler.Get(), window.Get(), &argument, 1, &result);
        VariantClear(&result);
      }
      for (const winkit::ComPtr<IDispatch>& listener : window->Handlers().Listeners(EventType::kLoad)) {
        VARIANT argument, result;
        argument.vt = VT_DISPATCH;
        argument.pdispVal = event.Get();
        CallFunction(listener.Get(), window.Get(), &argument, 1, &result);
        VariantClear(&result);
      }
      window->SetEvent(nullptr);
      window.Reset();
      event.Reset();
    }
  }
  --m_loadDepth;
  // A script or handler may have closed the document during the load, and the caller learns of it
  // here.
  return m_closed ? E_ABORT : S_OK;
}

// Tears down in dependency order: timers, images, controls, script references, engine, nodes,
// window object. It also runs before the first page, when most of these are empty.
void Document::ClosePage() {
  m_layout->fragments.clear();
  for (auto& timer : m_timers) {
    if (m_page && m_page->IsWindow()) KillTimer(m_page->Handle(), static_cast<UINT_PTR>(timer.first));
    timer.second.function.Reset();
  }
  m_timers.clear();
  m_images.reset();
  m_imageCache.clear();
  m_pendingImages = 0;
  // Cleared before the controls are destroyed, so a field losing the keyboard is no longer the
  // focused element and fires no change or blur.
  m_focus = m_hover = m_pressed = nullptr;
  // A copy, so the loops below stay valid if the set changes during the teardown.
  std::vector<Node*> nodes(m_nodes.begin(), m_nodes.end());
  for (Node* node : nodes) {
    Element* element = node->AsElement();
    if (element && element->Control()) DestroyControl(element);
  }
  // What script gave the nodes goes before the engine closes, so the
  // cycles through its functions end.
  for (Node* node : nodes) node->ReleaseScriptReferences();
  if (m_window) m_window->ReleaseScriptReferences();
  if (m_script) m_script->Close();
  m_script.reset();
  // A reference held elsewhere can keep a node alive, so each one is cut off from the document
  // before the set and the root go.
  for (Node* node : nodes) node->Detach();
  m_nodes.clear();
  m_root.Reset();
  if (m_window) m_window->Detach();
  m_window.Reset();
  m_sheets.clear();
  m_linkedSheets.clear();
  m_scroll = {0, 0};
  m_ready = false;
  m_styleDirty = m_layoutDirty = true;
}

void Document::RunScriptText(const std::wstring& code, const std::wstring& source) {
  if (m_script) m_script->Run(code, source);
}

void Document::RunScriptElement(Element* script) {
  // A missing or empty type counts as script, and case and outer spaces do not matter. Any other
  // type is skipped without a report.
  std::wstring type = ToLower(Trim(script->AttributeOr(L"type")));
  if (!type.empty() && type != L"text/javascript" && type != L"application/javascript" && type != L"text/jscript") {
    return;
  }
  const std::wstring* src = script->Attribute(L"src");
  // With a src attribute the element's own text is not run, even if the file fails to load.
  if (!src) {
    RunScriptText(script->TextContent(), L"inline script");
    return;
  }
  std::wstring url = ResolveUrl(*src);
  std::string bytes;
  // Scripts come from res URLs only. Other schemes get an error code here, so they share the
  // report below.
  HRESULT hr = HasScheme(url, L"res") ? LoadResource(url, kMaxPageBytes, &bytes) : E_ACCESSDENIED;
  if (FAILED(hr)) {
    wchar_t code[16];
    wsprintfW(code, L"0x%08lX", static_cast<unsigned long>(hr));
    ReportScriptError(L"script " + url + L" cannot be loaded (" + code + L")");
    return;
  }
  RunScriptText(Utf8ToText(bytes.data(), bytes.size()), url);
}

void Document::LoadLinkedSheet(Element* link) {
  if (!EqualsIgnoreCase(Trim(link->AttributeOr(L"rel")), L"stylesheet")) return;
  std::wstring url = ResolveUrl(link->AttributeOr(L"href"));
  // Each URL is loaded once per page. A failed load is not recorded, so a later link with the same
  // URL tries again.
  if (m_linkedSheets.count(url)) return;
  std::string bytes;
  if (HasScheme(url, L"res") && SUCCEEDED(LoadResource(url, kMaxPageBytes, &bytes))) {
    m_linkedSheets[url] = Utf8ToText(bytes.data(), bytes.size());
    Invalidate();
  }
}

void Document::ParseFragment(const std::wstring& markup, Node* into) { html::ParseFragment(markup, this, into); }

// The caller takes over the returned reference, as HandlerOf does with Adopt. Without an engine
// the result is null.
IDispatch* Document::CompileHandler(const std::wstring& code) {
  return m_script ? m_script->Compile(code) : nullptr;
}

// Compiles the text of an event attribute at its first use and keeps the function. The returned
// pointer belongs to handlers, so a caller that runs script must hold it.
IDispatch* Document::HandlerOf(EventHandlers& handlers, EventType type) {
  if (IDispatch* handler = handlers.Handler(type)) return handler;
  const std::wstring& source = handlers.Source(type);
  if (source.empty()) return nullptr;
  auto compiled = winkit::ComPtr<IDispatch>::Adopt(CompileHandler(source));
  // Set also when compiling failed, so broken text is not compiled again.
  handlers.SetHandler(type, compiled.Get());
  return handlers.Handler(type);
}

void Document::ReportScriptError(const std::wstring& message) {
  // Only the kept list stops at 100 messages; the debugger and the sink still get the later ones.
  if (m_errors.size() < kMaxErrorsKept) m_errors.push_back(message);
  OutputDebugStringW((L"page script: " + message + L"\n").c_str());
  if (m_errorSink) m_errorSink(message);
}

}  // namespace html

/*
 * Runs page script in a Windows JScript engine. ScriptEngine::Create picks an engine, sets its
 * safety options, attaches a ScriptSite, starts it, runs the prelude and only then adds the window
 * to the global scope. Run, Evaluate and Compile feed text to the engine's parse interface. The
 * engine in turn calls the site to fetch the window, report errors and ask whether a long call may
 * go on. Close cuts the links between engine, site and window; after it Run and Evaluate return
 * E_UNEXPECTED.
 */
#include "html/script_engine.h"

#include <atomic>
#include <objsafe.h>

#include <winkit/com_boundary.h>

#include "html/script_guids.h"
#include "html/script_object.h"

namespace html {

namespace {

// The classic engine: {F414C260-6AC0-11CF-B6D1-00AA00BBBB58}.
const CLSID kJScript = {0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};
// The ES5 engine of Windows from IE9 on: {16D51579-A30B-4C8B-A276-0FF4DC41E755}.
const CLSID kJScript9 = {0x16d51579, 0xa30b, 0x4c8b, {0xa2, 0x76, 0x0f, 0xf4, 0xdc, 0x41, 0xe7, 0x55}};

// Defined before any page script: neither may create objects of the
// machine. Read-only where the language level has defineProperty (and it
// works on the global object); the classic level only overwrites them,
// which leaves a page no way back to the originals either.
const wchar_t kPrelude[] =
    L"(function (g) {"
    L"  var names = ['ActiveXObject', 'GetObject'];"
    L"  for (var i = 0; i < names.length; ++i) {"
    L"    g[names[i]] = undefined;"
    L"    if (typeof Object.defineProperty == 'function') {"
    L"      try { Object.defineProperty(g, names[i], {value: undefined, writable: false}); } catch (e) {}"
    L"    }"
    L"  }"
    L"})(this);";

bool ClassicAsked() {
  wchar_t value[16] = {};
  DWORD length = GetEnvironmentVariableW(ScriptEngine::kEngineVariable, value, 16);
  // A length of zero means the variable is missing or empty. When the value does not fit, the call
  // returns the size it needs, so 16 or more means the buffer holds nothing usable. The comparison
  // ignores case.
  return length > 0 && length < 16 && lstrcmpiW(value, L"classic") == 0;
}

// One script call may run this long where the engine asks (Wine's does not).
constexpr DWORD kScriptBound = 10000;

}  // namespace

// The engine's way back to its host. It is reference counted, starts with one reference for its
// creator and can be deleted only through Release. Since the engine may hold it longer than
// ScriptEngine does, Close drops the window and the report callback, and later calls then find
// neither.
class ScriptSite final : public IActiveScriptSite, public IActiveScriptSiteWindow,
                         public IActiveScriptSiteInterruptPoll {
 public:
  ScriptSite(IDispatch* window, HWND owner, ScriptEngine::Report report)
      : m_window(Hold(window)), m_owner(owner), m_report(std::move(report)) {}

  // Where the code being parsed comes from, for error reports.
  void SetSource(const std::wstring& source) { m_source = source; }

  void Close() {
    m_window.Reset();
    m_report = nullptr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same base as IActiveScriptSite, since COM requires one
    // identity pointer and a plain cast would be ambiguous among three bases.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IActiveScriptSite)) {
      *out = static_cast<IActiveScriptSite*>(this);
    } else if (IsEqualIID(iid, IID_IActiveScriptSiteWindow)) {
      *out = static_cast<IActiveScriptSiteWindow*>(this);
    } else if (IsEqualIID(iid, kIidActiveScriptSiteInterruptPoll)) {
      *out = static_cast<IActiveScriptSiteInterruptPoll*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }

  STDMETHODIMP GetLCID(LCID* locale) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (item) *item = nullptr;
    if (info) *info = nullptr;
    // The name must match the one given to AddNamedItem, case included. After Close the window is
    // gone and the item counts as unknown.
    if (!name || lstrcmpW(name, L"window") != 0 || !m_window) return TYPE_E_ELEMENTNOTFOUND;
    if (mask & SCRIPTINFO_IUNKNOWN) {
      if (!item) return E_POINTER;
      // The reference added here belongs to the engine, which releases it.
      m_window->AddRef();
      *item = m_window.Get();
    }
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR* version) override {
    if (version) *version = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    if (!error) return E_POINTER;
    try {
      EXCEPINFO info = {};
      error->GetExceptionInfo(&info);
      // An engine may put off filling in the strings, so this has to run before the description is
      // read.
      if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
      DWORD context = 0;
      ULONG line = 0;
      LONG column = 0;
      error->GetSourcePosition(&context, &line, &column);
      wchar_t text[96];
      wsprintfW(text, L"line %lu, 0x%08lX: ", line + 1, static_cast<unsigned long>(info.scode));
      std::wstring message = m_source.empty() ? std::wstring() : m_source + L", ";
      message += text;
      if (info.bstrDescription) message += info.bstrDescription;
      // The strings of the EXCEPINFO belong to the receiver. Freeing null is allowed.
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      if (m_report) m_report(message);
    } catch (...) {
      // A C++ exception must not cross the COM boundary into the engine, so it is turned into a
      // result code.
      return winkit::ResultOfCurrentException();
    }
    // Handled: the engine shows nothing.
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override {
    // Only the outermost entry starts the clock, so nested calls share its time and cannot extend
    // it.
    if (m_depth++ == 0) m_entered = GetTickCount();
    return S_OK;
  }
  STDMETHODIMP OnLeaveScript() override {
    if (m_depth > 0) --m_depth;
    return S_OK;
  }

  // No dialog ever gets an owner from here.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = m_owner;
    return S_OK;
  }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  STDMETHODIMP QueryContinue() override {
    // The unsigned subtraction stays right when the tick count wraps: entered at 0xFFFFFF00 and
    // asked at 0x100 gives 512 ms. S_FALSE asks the engine to stop the script.
    return m_depth > 0 && GetTickCount() - m_entered > kScriptBound ? S_FALSE : S_OK;
  }

 private:
  ~ScriptSite() { Close(); }

  ULONG m_refCount = 1;
  winkit::ComPtr<IDispatch> m_window;
  HWND m_owner;
  ScriptEngine::Report m_report;
  std::wstring m_source;
  int m_depth = 0;
  DWORD m_entered = 0;
};

// Tries the ES5 engine first unless the classic one was asked for or the class is known to be
// missing, then falls back to the classic engine and tries to raise its language level. m_kind
// records what was obtained.
HRESULT ScriptEngine::CreateScript() {
  // A system without the ES5 engine says so once: every page of the run would
  // otherwise look the class up again.
  static std::atomic<bool> s_noEs5Engine{false};
  const bool classic = ClassicAsked();
  if (!classic && !s_noEs5Engine.load()) {
    const HRESULT es5 = CoCreateInstance(kJScript9, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                         reinterpret_cast<void**>(m_script.Receive()));
    if (SUCCEEDED(es5)) {
      m_kind = kEs5Engine;
      return S_OK;
    }
    // Only a missing registration is remembered; after another failure the next page tries again.
    if (es5 == REGDB_E_CLASSNOTREG) s_noEs5Engine.store(true);
  }
  HRESULT hr = CoCreateInstance(kJScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                reinterpret_cast<void**>(m_script.Receive()));
  if (FAILED(hr)) return hr;
  m_kind = kClassic;
  // An explicit wish for the classic engine also leaves its language level alone.
  if (classic) return S_OK;
  winkit::ComPtr<IActiveScriptProperty> property;
  if (FAILED(m_script.As(kIidActiveScriptProperty, &property))) return S_OK;
  // The first level the engine accepts ends the loop, so the order of the list is the order of
  // preference. If none is accepted, the engine is still used and stays kClassic.
  for (long level : kLanguageVersions) {
    VARIANT version;
    version.vt = VT_I4;
    version.lVal = level;
    if (SUCCEEDED(property->SetProperty(SCRIPTPROP_INVOKEVERSIONING, nullptr, &version))) {
      if (level & 0x100) m_kind = kClassicEs5;  // the ES levels
      break;
    }
  }
  return S_OK;
}

// Stores an engine in out only when every required step has succeeded. On an early return the
// local unique_ptr destroys the half-built engine, whose destructor calls Close.
HRESULT ScriptEngine::Create(IDispatch* window, HWND owner, Report report, std::unique_ptr<ScriptEngine>* out) {
  out->reset();
  std::unique_ptr<ScriptEngine> engine(new ScriptEngine());
  HRESULT hr = engine->CreateScript();
  if (FAILED(hr)) return hr;
  // Untrusted data, and a security manager that is not there: the engine
  // refuses to create objects.
  winkit::ComPtr<IObjectSafety> safety;
  if (SUCCEEDED(engine->m_script.As(IID_IObjectSafety, &safety))) {
    DWORD options = INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_SECURITY_MANAGER;
    safety->SetInterfaceSafetyOptions(kIidActiveScriptParse, options, options);
  }
  hr = engine->m_script.As(kIidActiveScriptParse, &engine->m_parse);
  if (FAILED(hr)) return hr;
  hr = engine->m_parse->InitNew();
  if (FAILED(hr)) return hr;
  // Adopt takes over the reference the site is born with. Adding another would keep the site from
  // ever being deleted.
  engine->m_site = winkit::ComPtr<ScriptSite>::Adopt(new ScriptSite(window, owner, std::move(report)));
  hr = engine->m_script->SetScriptSite(engine->m_site.Get());
  if (FAILED(hr)) return hr;
  hr = engine->m_script->SetScriptState(SCRIPTSTATE_STARTED);
  if (FAILED(hr)) return hr;
  hr = engine->m_script->GetScriptDispatch(nullptr, engine->m_global.Receive());
  if (FAILED(hr)) return hr;
  // Before the window joins the global scope: with it there, the engine
  // cannot redefine its own globals.
  hr = engine->Run(kPrelude, L"prelude");
  if (FAILED(hr)) return hr;
  // SCRIPTITEM_GLOBALMEMBERS lets script use the window's members without naming it. The engine
  // gets the object itself from GetItemInfo under this name.
  hr = engine->m_script->AddNamedItem(L"window", SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS);
  if (FAILED(hr)) return hr;
  *out = std::move(engine);
  return S_OK;
}

ScriptEngine::~ScriptEngine() { Close(); }

// Releases what was obtained from the engine, closes the engine while its site still exists, and
// cuts the site loose last. The null checks let the destructor run it again after an explicit
// Close.
void ScriptEngine::Close() {
  m_global.Reset();
  m_parse.Reset();
  if (m_script) m_script->Close();
  m_script.Reset();
  if (m_site) m_site->Close();
  m_site.Reset();
}

HRESULT ScriptEngine::Run(const std::wstring& code, const std::wstring& source) {
  if (!m_parse) return E_UNEXPECTED;
  // OnScriptError is called back while the text is parsed and run, so the source name is set just
  // before and cleared just after.
  m_site->SetSource(source);
  EXCEPINFO exception = {};
  HRESULT hr = m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE,
                                        nullptr, &exception);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  m_site->SetSource(std::wstring());
  return hr;
}

// Parses the text as an expression and stores its value in result, which the caller must clear.
// After Close it returns before result is initialised, so result must not be read on that failure.
HRESULT ScriptEngine::Evaluate(const std::wstring& expression, VARIANT* result) {
  if (!m_parse) return E_UNEXPECTED;
  VariantInit(result);
  EXCEPINFO exception = {};
  HRESULT hr = m_parse->ParseScriptText(expression.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                        SCRIPTTEXT_ISEXPRESSION, result, &exception);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

IDispatch* ScriptEngine::Compile(const std::wstring& body) {
  VARIANT function;
  // The outer parentheses make this an expression whose value is the function. The line break
  // before the closing brace matters: a body ending in a // comment would otherwise swallow it.
  if (FAILED(Evaluate(L"(function (event) {\n" + body + L"\n})", &function))) return nullptr;
  if (function.vt != VT_DISPATCH || !function.pdispVal) {
    VariantClear(&function);
    return nullptr;
  }
  // The reference held by the VARIANT passes to the caller, who must release it, so the VARIANT is
  // not cleared here.
  return function.pdispVal;
}

}  // namespace html

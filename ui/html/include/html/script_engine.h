// The page's script engine: the platform's JScript through IActiveScript,
// the ES5 engine where the system has it (Windows from IE9 on), else the
// classic engine at the highest language level it takes; the page's window
// object as the global members, and ActiveXObject and GetObject made
// undefined before any page script runs. Pages are written for the classic
// level too. Errors go to the report function (never to a dialog).
#pragma once

#include <windows.h>
#include <activscp.h>

#include <functional>
#include <memory>
#include <string>

#include <winkit/com_ptr.h>

namespace html {

class ScriptSite;

class ScriptEngine {
 public:
  typedef std::function<void(const std::wstring&)> Report;

  // `window` is the global object's members (held until Close); `owner`
  // the window that owns anything the engine shows (nothing, here).
  static HRESULT Create(IDispatch* window, HWND owner, Report report, std::unique_ptr<ScriptEngine>* out);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs page code in the global scope; a script error is reported and
  // returned.
  HRESULT Run(const std::wstring& code, const std::wstring& source);
  HRESULT Evaluate(const std::wstring& expression, VARIANT* result);
  // An event-handler attribute as a function of `event`, or null.
  IDispatch* Compile(const std::wstring& body);
  // The global object (page functions are its members); not AddRef'd.
  IDispatch* Global() const { return m_global.Get(); }
  void Close();

  // What the engine was made as.
  enum Kind {
    kEs5Engine,     // the ES5 engine's own class
    kClassicEs5,    // the classic engine, taking an ES5 language level
    kClassic,       // the classic engine at its own level
  };
  Kind EngineKind() const { return m_kind; }

  // The classic engine's language levels tried in turn, best first: ES5,
  // ES5 with HTML mode (the only form in which some engines offer it),
  // then 5.8; a refusal is no failure, the pages run at any of them.
  static constexpr long kLanguageVersions[] = {0x102, 0x502, 2};
  // Set to "classic" (as for the tests' second run), the classic engine
  // is used at its own level, as on a system without the ES5 engine that
  // refuses every level.
  static constexpr const wchar_t* kEngineVariable = L"TOVEMO_SCRIPT_ENGINE";

 private:
  ScriptEngine() = default;
  HRESULT CreateScript();

  Kind m_kind = kClassic;

  winkit::ComPtr<IActiveScript> m_script;
  winkit::ComPtr<IActiveScriptParse> m_parse;
  winkit::ComPtr<IDispatch> m_global;
  winkit::ComPtr<ScriptSite> m_site;
};

}  // namespace html

// The page's script engine: the platform's JScript through IActiveScript,
// with ES5 on, the page's window object as the global members, and
// ActiveXObject and GetObject made undefined before any page script runs.
// Errors go to the report function (never to a dialog).
#pragma once

#include <windows.h>
#include <activscp.h>

#include <functional>
#include <memory>
#include <string>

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
  IDispatch* Global() const { return m_global; }
  void Close();

  // The version asked of the engine: HTML mode (0x400) with ES5 (0x102).
  static constexpr long kLanguageVersion = 0x502;

 private:
  ScriptEngine() = default;

  IActiveScript* m_script = nullptr;
  IActiveScriptParse* m_parse = nullptr;
  IDispatch* m_global = nullptr;
  ScriptSite* m_site = nullptr;
};

}  // namespace html

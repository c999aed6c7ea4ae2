// Registration scripts: a small text form of registry keys under
// HKEY_CLASSES_ROOT that a module writes when it is registered and removes
// when it is unregistered.
//
//   # a comment runs to the end of the line
//   HKCR {
//     key 'Sample.Thing.1' = 'Thing Class' {     # default value
//       key CLSID = '{...}'
//     }
//     keep key CLSID {                          # created, never removed
//       replace key '{...}' = 'Thing Class' {    # deleted whole, then written
//         key InprocServer32 = '%MODULE%' {
//           value ThreadingModel = 'Apartment'
//         }
//       }
//     }
//   }
//
// Names are bare words (letters, digits, '.', '_', '-') or quoted texts;
// values are quoted texts ('' is a quote inside one) and become REG_SZ.
// %NAME% inside a quoted text is replaced by the value of the replacement
// NAME (an unknown name is an error); %% is a percent sign.
//
// Removal deletes a replaced key whole, deletes the values a script wrote,
// and deletes a plain key once it holds nothing more; a kept key stays.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <memory>

namespace winkit {

struct RegistryReplacement {
  const wchar_t* name;
  const wchar_t* value;
};

class RegistryScript {
 public:
  RegistryScript();
  ~RegistryScript();
  RegistryScript(const RegistryScript&) = delete;
  RegistryScript& operator=(const RegistryScript&) = delete;

  // HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a malformed script or an
  // unknown replacement; nothing is kept from a failed parse.
  HRESULT Parse(const wchar_t* text, const RegistryReplacement* replacements, size_t count);
  // Writes the parsed keys. Stops at the first failure and returns it; what
  // was written before stays.
  HRESULT Register() const;
  // Removes what the script writes; keys or values already gone are no failure.
  HRESULT Unregister() const;

  struct Node;  // the parsed tree; defined where it is read

 private:
  std::unique_ptr<Node> m_root;
};

// Parses the REGISTRY resource `id` of `module` (UTF-8 text) with the
// replacements and registers or removes it.
HRESULT RunRegistryScriptResource(HINSTANCE module, UINT id, const RegistryReplacement* replacements,
                                  size_t count, bool install);

}  // namespace winkit

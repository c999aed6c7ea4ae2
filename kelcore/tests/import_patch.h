// Replaces one imported function of a loaded module for a scope, through the
// module's import address table. Tests use it to make a runtime call fail
// where the failure cannot be arranged for real on every target (a 64-bit
// address space cannot be filled; a 64-bit thread stack of 2 GB is granted).
#pragma once

#include <windows.h>

#include <string.h>

class ImportPatch {
 public:
  // `module` is a loaded module (null: the program); `library` the DLL the
  // function is imported from ("msvcrt.dll"), compared without case.
  ImportPatch(const wchar_t* module, const char* library, const char* function, void* replacement) {
    HMODULE base = GetModuleHandleW(module);
    if (base) m_slot = FindSlot(reinterpret_cast<BYTE*>(base), library, function);
    if (!m_slot) return;
    m_original = *m_slot;
    Write(replacement);
  }
  ~ImportPatch() {
    if (m_slot) Write(m_original);
  }
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  bool Installed() const { return m_slot != nullptr; }
  // The function the slot held before.
  void* Original() const { return m_original; }

 private:
  static void** FindSlot(BYTE* base, const char* library, const char* function) {
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
      if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), library) != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk
                                                                                       : desc->FirstThunk));
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
          return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
    return nullptr;
  }

  void Write(void* value) {
    DWORD old;
    VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &old);
    *m_slot = value;
    VirtualProtect(m_slot, sizeof(void*), old, &old);
  }

  void** m_slot = nullptr;
  void* m_original = nullptr;
};

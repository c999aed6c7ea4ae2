// Test helpers that make memory faults visible: bytes placed right before an
// inaccessible page (a read past them faults), and scopes in which large
// allocations fail (a full address space on i686, a limited C heap on x86_64).
#pragma once

#include <windows.h>

#include <string.h>

#include <memory>
#include <vector>

#include "import_patch.h"

class GuardedBytes {
 public:
  GuardedBytes(const void* bytes, size_t size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_pageSize = info.dwPageSize;
    m_base = static_cast<char*>(
        VirtualAlloc(nullptr, 2 * m_pageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(m_base + m_pageSize, m_pageSize, PAGE_NOACCESS, &old);
    m_data = m_base + m_pageSize - size;
    memcpy(m_data, bytes, size);
  }
  ~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  char* Data() const { return m_data; }

 private:
  DWORD m_pageSize = 0;
  char* m_base = nullptr;
  char* m_data = nullptr;
};

#ifdef _WIN64
// The C heap's entry points in the program, kelcore and NSPR refuse blocks
// of `limit` bytes or more for the guard's life (the 64-bit form of a full
// address space, which cannot be had: 128 TB of reservations).
class HeapLimit {
 public:
  explicit HeapLimit(size_t limit) {
    HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
    s_malloc = reinterpret_cast<void* (*)(size_t)>(reinterpret_cast<void*>(GetProcAddress(crt, "malloc")));
    s_calloc = reinterpret_cast<void* (*)(size_t, size_t)>(reinterpret_cast<void*>(GetProcAddress(crt, "calloc")));
    s_realloc = reinterpret_cast<void* (*)(void*, size_t)>(reinterpret_cast<void*>(GetProcAddress(crt, "realloc")));
    s_limit = limit;
    for (const wchar_t* module : {static_cast<const wchar_t*>(nullptr), L"kelcore.dll", L"nspr4.dll", L"plc4.dll",
                                  L"plds4.dll"}) {
      Patch(module, "malloc", reinterpret_cast<void*>(&Malloc));
      Patch(module, "calloc", reinterpret_cast<void*>(&Calloc));
      Patch(module, "realloc", reinterpret_cast<void*>(&Realloc));
    }
  }
  HeapLimit(const HeapLimit&) = delete;
  HeapLimit& operator=(const HeapLimit&) = delete;

 private:
  void Patch(const wchar_t* module, const char* function, void* replacement) {
    auto patch = std::make_unique<ImportPatch>(module, "msvcrt.dll", function, replacement);
    if (patch->Installed()) m_patches.push_back(std::move(patch));
  }
  static void* Malloc(size_t size) { return size >= s_limit ? nullptr : s_malloc(size); }
  static void* Calloc(size_t count, size_t size) {
    return size && count >= s_limit / size ? nullptr : s_calloc(count, size);
  }
  static void* Realloc(void* block, size_t size) { return size >= s_limit ? nullptr : s_realloc(block, size); }

  static inline size_t s_limit = 0;
  static inline void* (*s_malloc)(size_t) = nullptr;
  static inline void* (*s_calloc)(size_t, size_t) = nullptr;
  static inline void* (*s_realloc)(void*, size_t) = nullptr;
  std::vector<std::unique_ptr<ImportPatch>> m_patches;  // restored newest first
};

// Any allocation of more than a few dozen kilobytes fails.
class LargeAllocationsFail {
 public:
  LargeAllocationsFail() : m_limit(64 * 1024) {}

 private:
  HeapLimit m_limit;
};

// Blocks of 2 GB or more fail, as they always do in a 32-bit process.
class HugeAllocationsFail {
 public:
  HugeAllocationsFail() : m_limit(size_t(1) << 31) {}

 private:
  HeapLimit m_limit;
};
#else
// Any allocation of more than a few dozen kilobytes fails: every free range
// of the address space is reserved.
class LargeAllocationsFail {
 public:
  LargeAllocationsFail() {
    m_blocks.reserve(4096);
    for (SIZE_T size = SIZE_T(1) << 30; size >= 64 * 1024 && m_blocks.size() < m_blocks.capacity();) {
      void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
      if (block)
        m_blocks.push_back(block);
      else
        size /= 2;
    }
  }
  ~LargeAllocationsFail() {
    for (void* block : m_blocks) VirtualFree(block, 0, MEM_RELEASE);
  }
  LargeAllocationsFail(const LargeAllocationsFail&) = delete;
  LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;

 private:
  std::vector<void*> m_blocks;
};

// Blocks of 2 GB or more fail in a 32-bit process by themselves.
class HugeAllocationsFail {};
#endif

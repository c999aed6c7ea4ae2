// Test helpers that make memory faults visible: bytes placed right before an
// inaccessible page (a read past them faults), and an address space with
// every free range reserved (so that any allocation of more than a few
// dozen kilobytes fails).
#pragma once

#include <windows.h>

#include <string.h>

#include <vector>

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

class AddressSpaceExhausted {
 public:
  AddressSpaceExhausted() {
    m_blocks.reserve(4096);
    for (SIZE_T size = SIZE_T(1) << 30; size >= 64 * 1024 && m_blocks.size() < m_blocks.capacity();) {
      void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
      if (block)
        m_blocks.push_back(block);
      else
        size /= 2;
    }
  }
  ~AddressSpaceExhausted() {
    for (void* block : m_blocks) VirtualFree(block, 0, MEM_RELEASE);
  }
  AddressSpaceExhausted(const AddressSpaceExhausted&) = delete;
  AddressSpaceExhausted& operator=(const AddressSpaceExhausted&) = delete;

 private:
  std::vector<void*> m_blocks;
};

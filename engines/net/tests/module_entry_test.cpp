// net.dll's entry: loading the library runs nothing of the crypto library
// linked into it (its power-up self-test hashed the whole file at every
// load and threw when the check, which has no expected value, failed).
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The code of a C++ exception raised by the compiler's runtime.
constexpr DWORD kCxxException = 0x20474343;
LONG g_thrown = 0;

LONG CALLBACK CountThrows(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == kCxxException) InterlockedIncrement(&g_thrown);
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(NetModuleEntry, LoadingThrowsNothing) {
  ASSERT_EQ(GetModuleHandleW(L"net.dll"), nullptr) << "the library must be loaded here for the first time";
  PVOID handler = AddVectoredExceptionHandler(1, CountThrows);
  ASSERT_NE(handler, nullptr);
  HMODULE module = LoadLibraryW(L"net.dll");
  RemoveVectoredExceptionHandler(handler);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "KEL_Module"), nullptr);
  EXPECT_EQ(g_thrown, 0);
  FreeLibrary(module);
}

}  // namespace

// Basic types, calling conventions and export macro of the kelcore interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef wchar_t char16;  // UTF-16 code unit: wchar_t is 16 bits on Windows

typedef int32 qvresult;

#ifdef __cplusplus
static_assert(sizeof(char16) == 2, "char16 must be a 16-bit unit");
#endif

// Layout checks name the size on both targets: the product's 32-bit one
// (i686) and the natural 64-bit one of the x86_64 test build.
#ifdef _WIN64
#define KEL_LAYOUT(size32, size64) (size64)
#else
#define KEL_LAYOUT(size32, size64) (size32)
#endif

#ifdef __cplusplus
static_assert(sizeof(void*) == KEL_LAYOUT(4, 8), "pointers of the target");
#define KEL_EXTERN_C extern "C"
#else
#define KEL_EXTERN_C extern
#endif

#ifdef KELCORE_BUILD
#define KEL_EXPORT __declspec(dllexport)
#else
#define KEL_EXPORT __declspec(dllimport)
#endif

// Flat exports are cdecl and undecorated; data exports use KEL_API_DATA.
#define KEL_API(type) KEL_EXTERN_C KEL_EXPORT type __cdecl
#define KEL_API_DATA(type) KEL_EXTERN_C KEL_EXPORT type

#define KEL_SUCCEEDED(rv) ((qvresult)(rv) >= 0)
#define KEL_FAILED(rv) ((qvresult)(rv) < 0)

// The single-instance mark of the main program, shared with the stop
// utility: the mutex that tells a running instance, and the probe message
// its main frame answers with one fixed value. Plain Win32 types only: the
// stop utility links no runtime library.
#pragma once

#include <windows.h>

// Created unowned at start-up; the handle lives as long as the process.
#define TOVEMO_INSTANCE_MUTEX L"Tovemo-ad87917e-7373-4011-a7a2-032e91214c4c"

// Sent with wParam 0 and lParam 0; only the main frame answers kInstanceProbeAck.
constexpr UINT kInstanceProbeMessage = WM_APP + 100;
constexpr DWORD kInstanceProbeAck = 0x7E3A11C5u;
// wParam of the probe a second start sends once it has allowed the running
// instance the foreground: the main frame restores itself and comes
// forward (only the process with that right can), and answers as always.
constexpr WPARAM kInstanceProbeRestore = 1;
constexpr UINT kInstanceRestoreTimeoutMs = 2000;
// How long a probe waits for one window's answer.
constexpr UINT kInstanceProbeTimeoutMs = 200;

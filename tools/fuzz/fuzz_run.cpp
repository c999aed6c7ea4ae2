/*
 * Feeds a target its corpus inputs and then mutated ones, and saves the input at fault to disk
 * when the target reports a problem, throws, crashes, aborts, hangs or lets memory grow. Run owns
 * one Current and publishes it through g_current; Begin and End mark the time the target is
 * running. The watchdog thread, the exception filter and the SIGABRT handler act on that shared
 * state, save the input and end the process, while reported problems and C++ exceptions are
 * collected in the Result and the loop goes on.
 */
#include "fuzz_run.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "mutator.h"

namespace fuzz {

namespace {

// Committed private memory, walked region by region: the process counters
// of GetProcessMemoryInfo are not filled in under every platform.
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  // Free gaps count as regions too, so the walk steps over them; it ends when VirtualQuery fails
  // past the last user address.
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

uint64_t EnvironmentNumber(const wchar_t* name, uint64_t fallback) {
  wchar_t text[32];
  DWORD length = GetEnvironmentVariableW(name, text, 32);
  // When the text doesn't fit, the return value is the size needed and the buffer can't be used.
  // Trailing characters also give the fallback: "10s" does, "10" doesn't.
  if (length == 0 || length >= 32) return fallback;
  wchar_t* end = nullptr;
  const unsigned long long value = wcstoull(text, &end, 10);
  return end && *end == 0 ? value : fallback;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

void PrintHex(const char* what, const std::string& name, const std::string& input) {
  std::fprintf(stderr, "fuzz %s: %s on an input of %zu bytes:\n", name.c_str(), what, input.size());
  const size_t shown = input.size() < 4096 ? input.size() : 4096;
  for (size_t i = 0; i < shown; ++i) {
    // Without the cast a byte such as 0x80 would be sign-extended and print as ffffff80.
    std::fprintf(stderr, "%02x%s", static_cast<unsigned char>(input[i]), (i + 1) % 32 == 0 ? "\n" : "");
  }
  std::fprintf(stderr, shown < input.size() ? "...\n" : "\n");
}

// The input being run, for the watchdog and the crash handler.
struct Current {
  // Guards input, started and running, which the fuzzing thread writes and the watchdog reads.
  CRITICAL_SECTION lock;
  std::string name;
  std::wstring folder;
  std::string input;
  DWORD started = 0;
  bool running = false;
  uint32_t hangMs = 2000;
  // The mapped "<name>.current" file.
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  // Holds 8 bytes of input length, then up to `capacity` bytes of the input; null when the file
  // couldn't be opened or mapped.
  char* view = nullptr;
  size_t capacity = 0;
};

Current* g_current = nullptr;

// Needs g_current set. It takes no lock itself: Watch calls it with the lock held, so End and the
// next Begin can't change the input while it is written.
void SaveAndReport(const char* what, const wchar_t* suffix) {
  Current& c = *g_current;
  PrintHex(what, c.name, c.input);
  const std::wstring path = c.folder + std::wstring(c.name.begin(), c.name.end()) + suffix;
  WriteFileBytes(path, c.input);
  std::fprintf(stderr, "fuzz %s: input saved in %s\n", c.name.c_str(), Narrow(path).c_str());
  std::fflush(stderr);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  if (g_current && g_current->running) {
    std::fprintf(stderr, "exception 0x%08lx\n", info ? info->ExceptionRecord->ExceptionCode : 0ul);
    SaveAndReport("a crash", L"-crash.bin");
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int) {
  if (g_current && g_current->running) SaveAndReport("an abort", L"-crash.bin");
  // Leaves at once, without running destructors or atexit handlers in a process that is already
  // aborting.
  std::_Exit(3);
}

void Watch(std::atomic<bool>* stop) {
  while (!*stop) {
    Sleep(50);
    EnterCriticalSection(&g_current->lock);
    // The unsigned difference survives the tick counter's wrap: started at 0xFFFFFF00 and read at
    // 0x00000100, it gives 512 ms.
    const bool hung = g_current->running && GetTickCount() - g_current->started > g_current->hangMs;
    if (hung) {
      SaveAndReport("a hang", L"-hang.bin");
      // The hung call never returns to the loop, so the whole process is ended, with the lock
      // still held.
      TerminateProcess(GetCurrentProcess(), 4);
    }
    LeaveCriticalSection(&g_current->lock);
  }
}

void OpenCurrentFile(Current& c, size_t capacity) {
  const std::wstring path = c.folder + std::wstring(c.name.begin(), c.name.end()) + L".current";
  c.capacity = capacity;
  c.file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  // The view stays null, Begin then skips its copy and the run goes on without this file.
  if (c.file == INVALID_HANDLE_VALUE) return;
  const uint64_t size = 8 + capacity;
  c.mapping = CreateFileMappingW(c.file, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                 static_cast<DWORD>(size), nullptr);
  if (c.mapping) c.view = static_cast<char*>(MapViewOfFile(c.mapping, FILE_MAP_WRITE, 0, 0, 0));
}

// The file was opened without delete sharing, so the handles must be closed before DeleteFileW can
// succeed.
void CloseCurrentFile(Current& c, bool remove) {
  if (c.view) UnmapViewOfFile(c.view);
  if (c.mapping) CloseHandle(c.mapping);
  if (c.file != INVALID_HANDLE_VALUE) CloseHandle(c.file);
  if (remove) DeleteFileW((c.folder + std::wstring(c.name.begin(), c.name.end()) + L".current").c_str());
}

void Begin(Current& c, const std::string& input) {
  if (c.view) {
    const uint64_t length = input.size();
    // The full length is stored even if the bytes are cut: 5000 bytes at a capacity of 4096 store
    // 5000 and the first 4096. It also tells where a short input ends, as bytes of a longer
    // earlier one stay behind it.
    std::memcpy(c.view, &length, 8);
    std::memcpy(c.view + 8, input.data(), input.size() < c.capacity ? input.size() : c.capacity);
  }
  // The three change together, so the watchdog can't pair a new input with the start time of the
  // one before.
  EnterCriticalSection(&c.lock);
  c.input = input;
  c.started = GetTickCount();
  c.running = true;
  LeaveCriticalSection(&c.lock);
}

// Once running is false, time spent between inputs on saving files or measuring memory doesn't
// count as a hang.
void End(Current& c) {
  EnterCriticalSection(&c.lock);
  c.running = false;
  LeaveCriticalSection(&c.lock);
}

}  // namespace

std::wstring OutputFolder() {
  wchar_t buffer[MAX_PATH];
  std::wstring folder;
  DWORD length = GetEnvironmentVariableW(L"TOVEMO_FUZZ_DIR", buffer, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    folder = buffer;
  } else {
    length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    folder.assign(buffer, length);
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"fuzz";
  }
  // Creates the last folder only, so its parents must exist; for a folder already there the call
  // fails and changes nothing.
  CreateDirectoryW(folder.c_str(), nullptr);
  const wchar_t separator = folder.find(L'/') != std::wstring::npos ? L'/' : L'\\';
  // Callers append file names directly, so the result must end in a separator; "out/fuzz" becomes
  // "out/fuzz/".
  if (folder.back() != L'\\' && folder.back() != L'/') folder += separator;
  return folder;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that can't be opened gives the same empty string as an empty file.
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  CloseHandle(file);
  return bytes;
}

std::string Result::Summary() const {
  std::string text;
  for (const std::string& failure : failures) text += failure + "\n";
  return text;
}

Result Run(const Options& options, const Target& target) {
  Result result;
  Current current;
  InitializeCriticalSection(&current.lock);
  current.name = options.name;
  current.folder = OutputFolder();
  current.hangMs = options.hangMs;
  OpenCurrentFile(current, options.maxSize);
  // Must come before the watchdog starts, because Watch uses g_current without a null check.
  g_current = &current;
  LPTOP_LEVEL_EXCEPTION_FILTER oldFilter = SetUnhandledExceptionFilter(OnCrash);
  void (*oldAbort)(int) = std::signal(SIGABRT, OnAbort);
  std::atomic<bool> stop{false};
  std::thread watchdog(Watch, &stop);

  const uint64_t seconds = EnvironmentNumber(L"TOVEMO_FUZZ_SECONDS", 0);
  const uint64_t seed = EnvironmentNumber(L"TOVEMO_FUZZ_SEED", options.seed);
  Mutator mutator(seed, options.corpus, options.dictionary, options.maxSize);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  auto elapsed = [&] {
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  };
  // With 1000 inputs the baseline is taken after the 100th, so what the target allocates once
  // early on doesn't count as growth.
  const uint64_t warmUp = options.inputs / 10;
  size_t baseline = 0;
  bool warm = false;
  for (uint64_t i = 0;; ++i) {
    // A time limit replaces the input count altogether; it is checked between inputs, so it can
    // also cut the corpus short.
    if (seconds ? elapsed() >= double(seconds) : i >= options.inputs) break;
    const std::string input = i < options.corpus.size() ? options.corpus[i] : mutator.Next();
    Begin(current, input);
    std::string problem;
    try {
      problem = target(input);
    } catch (const std::exception& error) {
      problem = std::string("exception: ") + error.what();
    } catch (...) {
      problem = "an exception";
    }
    // Reached after C++ exceptions too, since both handlers above turn them into a problem text.
    End(current);
    ++result.inputs;
    if (!problem.empty()) {
      const std::wstring path = current.folder + std::wstring(options.name.begin(), options.name.end()) +
                                L"-failure-" + std::to_wstring(result.failures.size()) + L".bin";
      WriteFileBytes(path, input);
      PrintHex(problem.c_str(), options.name, input);
      result.failures.push_back(problem + " (input saved in " + Narrow(path) + ")");
      // Ends a run whose target keeps failing, which also bounds the number of files saved.
      if (result.failures.size() >= 20) break;
    }
    // Memory: a baseline once warm, then a look every 256 inputs.
    const bool warmNow = seconds ? elapsed() >= double(seconds) / 10 : i + 1 >= warmUp;
    if (!warm && warmNow) {
      warm = true;
      baseline = PrivateBytes();
    } else if (warm && (i % 256 == 0)) {
      const size_t bytes = PrivateBytes();
      if (bytes > baseline + options.memoryGrowth) {
        const std::wstring path =
            current.folder + std::wstring(options.name.begin(), options.name.end()) + L"-memory.bin";
        WriteFileBytes(path, input);
        result.failures.push_back("private bytes grew from " + std::to_string(baseline) + " to " +
                                  std::to_string(bytes) + " after " + std::to_string(i + 1) +
                                  " inputs (the last one saved in " + Narrow(path) + ")");
        break;
      }
    }
  }
  // Covers the inputs since the last periodic look: of 1000, those after index 768. Skipped after
  // a failure, so growth found in the loop isn't reported twice.
  if (warm && result.failures.empty()) {
    const size_t bytes = PrivateBytes();
    if (bytes > baseline + options.memoryGrowth) {
      result.failures.push_back("private bytes grew from " + std::to_string(baseline) + " to " +
                                std::to_string(bytes));
    }
  }
  result.seconds = elapsed();

  // The watchdog must be joined before g_current is cleared and the lock deleted, as it uses both
  // until it sees `stop`.
  stop = true;
  watchdog.join();
  std::signal(SIGABRT, oldAbort);
  SetUnhandledExceptionFilter(oldFilter);
  g_current = nullptr;
  // Removed at a normal end, so the ".current" file stays behind only when the process ended
  // during the run.
  CloseCurrentFile(current, true);
  DeleteCriticalSection(&current.lock);
  std::printf("fuzz %s: %llu inputs in %.1f s (%.0f inputs/s), seed %llu, %zu failures; inputs saved in %s\n",
              options.name.c_str(), static_cast<unsigned long long>(result.inputs), result.seconds,
              result.seconds > 0 ? double(result.inputs) / result.seconds : 0.0,
              static_cast<unsigned long long>(seed), result.failures.size(), Narrow(current.folder).c_str());
  std::fflush(stdout);
  return result;
}

}  // namespace fuzz

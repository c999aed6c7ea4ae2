/*
 * Keeps one process-wide repository and window handle, the first guarded by a mutex and the second
 * by interlocked access.
 */
#include "application_links.h"

#include <mutex>

namespace tovemo {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

repos::IRepository* g_repository = nullptr;
HWND volatile g_window = nullptr;

}  // namespace

void ApplicationLinks::SetRepository(repos::IRepository* repository) {
  // Referenced before the old one is released, so setting the same repository again cannot destroy
  // it. The release waits until the lock is free, since it may run code that calls Repository().
  if (repository) repository->AddRef();
  repos::IRepository* previous;
  {
    std::lock_guard<std::mutex> hold(Lock());
    previous = g_repository;
    g_repository = repository;
  }
  if (previous) previous->Release();
}

kel::InterfacePtr<repos::IRepository> ApplicationLinks::Repository() {
  std::lock_guard<std::mutex> hold(Lock());
  return kel::InterfacePtr<repos::IRepository>(g_repository);
}

void ApplicationLinks::SetApplicationWindow(HWND window) {
  InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_window), window);
}

HWND ApplicationLinks::ApplicationWindow() {
  // Exchanging null for null changes nothing; it serves as an atomic read.
  return static_cast<HWND>(InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_window),
                                                             nullptr, nullptr));
}

}  // namespace tovemo

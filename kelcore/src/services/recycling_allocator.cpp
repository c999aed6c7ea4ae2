// qvRecyclingAllocator: a pool of freed blocks in a fixed number of buckets,
// emptied by a repeating release timer after a full period without use.
//
// The timer belongs to the main thread (the one thread sure to have an event
// queue), whatever thread allocates. It calls a small callback object rather
// than the pool itself: the callback takes a reference on the pool for the
// check, and the pool's last release clears the callback's pointer under the
// callback's lock, so a check never runs on a pool that is going.
#include "services/recycling_allocator.h"

#include <stdlib.h>

#include <new>

#include "kel/interface_ptr.h"
#include "kel/recycling_allocator.h"
#include "runtime/mutex_hold.h"
#include "runtime/object_support.h"
#include "threads/thread_object.h"
#include "threads/timer.h"

namespace kelcore {

namespace {

constexpr uint32 kPrefix = 4;  // the block's size, before the caller's pointer

struct Bucket {
  uint32 m_size;
  void* m_block;  // the caller's pointer
  Bucket* m_next;
};
static_assert(sizeof(Bucket) == KEL_LAYOUT(12, 24), "bucket layout");

class qvRecyclingAllocator;

class ReleaseCheck final : public qvITimerCallback {
  KEL_DECL_ATOMIC_REFCOUNT(ReleaseCheck)

 public:
  explicit ReleaseCheck(KEL_Mutex* lock) : m_lock(lock) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = static_cast<qvIBase*>(this);
    return KEL_OK;
  }
  KEL_METHOD Notify(qvITimer* timer) override;

  KEL_Mutex* Lock() const { return m_lock; }
  void Attach(qvRecyclingAllocator* allocator) {
    MutexHold hold(m_lock);
    m_allocator = allocator;
  }
  // Under the lock.
  void Forget() { m_allocator = nullptr; }

 private:
  ~ReleaseCheck() { KEL_MutexDestroy(m_lock); }

  KEL_Mutex* m_lock;
  qvRecyclingAllocator* m_allocator = nullptr;  // not counted; cleared as the pool goes
};

class qvRecyclingAllocator final : public qvIRecyclingAllocator {
 public:
  static qvRecyclingAllocator* Create();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIRecyclingAllocator>(this), Iface<qvIMemory>(this));
  }
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); }
  KEL_METHOD_(uint32) Release() override {
    int32 count;
    {
      MutexHold hold(m_check->Lock());
      count = KEL_AtomicDecrement(&m_refCount);
      if (count == 0) m_check->Forget();
    }
    if (count == 0) {
      m_refCount = 1;
      delete this;
    }
    return static_cast<uint32>(count);
  }

  KEL_METHOD_(void*) Alloc(uint32 size) override;
  KEL_METHOD_(void*) Realloc(void*, uint32) override { return nullptr; }
  KEL_METHOD_(void) Free(void* block) override;
  KEL_METHOD HeapMinimize(bool) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsLowMemory(bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Init(uint32 buckets, uint32 recyclePeriodSeconds, uint32 identifier) override;

  // The timer's check: a period without use empties the pool and stops the timer.
  void CheckForRelease();

 private:
  qvRecyclingAllocator(KEL_Mutex* lock, ReleaseCheck* check) : m_lock(lock), m_check(check) {}
  ~qvRecyclingAllocator();

  void Touch() {
    if (!m_touched) KEL_AtomicSet(&m_touched, 1);
  }
  // Under the mutex: every held block back to the heap, every bucket free.
  void FreeHeldLocked();
  void StartTimerLocked();

  int32 m_refCount = 0;
  uint32 m_bucketCount = 0;
  Bucket* m_buckets = nullptr;
  Bucket* m_used = nullptr;  // buckets holding a block, smallest first
  Bucket* m_free = nullptr;  // buckets holding none
  KEL_Mutex* m_lock;
  qvITimer* m_timer = nullptr;  // one reference, null when not running
  uint32 m_periodSeconds = 10;
  int32 m_touched = 0;
  uint32 m_identifier = 0;
  ReleaseCheck* m_check;  // one reference
};

qvresult ReleaseCheck::Notify(qvITimer*) {
  qvRecyclingAllocator* allocator;
  {
    MutexHold hold(m_lock);
    allocator = m_allocator;
    if (allocator) allocator->AddRef();
  }
  if (!allocator) return KEL_OK;
  allocator->CheckForRelease();
  allocator->Release();
  return KEL_OK;
}

qvRecyclingAllocator* qvRecyclingAllocator::Create() {
  KEL_Mutex* checkLock = KEL_MutexCreate();
  if (!checkLock) return nullptr;
  auto* check = new (std::nothrow) ReleaseCheck(checkLock);
  if (!check) {
    KEL_MutexDestroy(checkLock);
    return nullptr;
  }
  check->AddRef();
  KEL_Mutex* lock = KEL_MutexCreate();
  auto* allocator = lock ? new (std::nothrow) qvRecyclingAllocator(lock, check) : nullptr;
  if (!allocator) {
    if (lock) KEL_MutexDestroy(lock);
    check->Release();
    return nullptr;
  }
  check->Attach(allocator);
  return allocator;
}

qvRecyclingAllocator::~qvRecyclingAllocator() {
  if (m_timer) {
    m_timer->Cancel();
    m_timer->Release();
  }
  FreeHeldLocked();
  free(m_buckets);
  KEL_MutexDestroy(m_lock);
  m_check->Release();
}

void* qvRecyclingAllocator::Alloc(uint32 size) {
  if (size > 0xFFFFFFFFu - kPrefix) return nullptr;  // the prefix would wrap the size
  Touch();
  {
    MutexHold hold(m_lock);
    Bucket* previous = nullptr;
    for (Bucket* bucket = m_used; bucket; previous = bucket, bucket = bucket->m_next) {
      if (bucket->m_size < size) continue;
      (previous ? previous->m_next : m_used) = bucket->m_next;
      void* block = bucket->m_block;
      bucket->m_block = nullptr;
      bucket->m_size = 0;
      bucket->m_next = m_free;
      m_free = bucket;
      return block;
    }
  }
  auto* raw = static_cast<uint32*>(malloc(static_cast<size_t>(size) + kPrefix));
  if (!raw) return nullptr;
  raw[0] = size;
  MutexHold hold(m_lock);
  if (m_periodSeconds && !m_timer) StartTimerLocked();
  return raw + 1;
}

void qvRecyclingAllocator::Free(void* block) {
  if (!block) return;
  Touch();
  uint32* raw = static_cast<uint32*>(block) - 1;
  {
    MutexHold hold(m_lock);
    if (Bucket* bucket = m_free) {
      m_free = bucket->m_next;
      bucket->m_size = raw[0];
      bucket->m_block = block;
      Bucket** link = &m_used;
      while (*link && (*link)->m_size < bucket->m_size) link = &(*link)->m_next;
      bucket->m_next = *link;
      *link = bucket;
      return;
    }
  }
  free(raw);
}

qvresult qvRecyclingAllocator::Init(uint32 buckets, uint32 recyclePeriodSeconds, uint32 identifier) {
  MutexHold hold(m_lock);
  FreeHeldLocked();
  free(m_buckets);
  m_buckets = nullptr;
  m_bucketCount = 0;
  m_used = nullptr;
  m_free = nullptr;
  if (buckets) {
    m_buckets = static_cast<Bucket*>(calloc(buckets, sizeof(Bucket)));
    if (!m_buckets) return KEL_E_OUTOFMEMORY;
    m_bucketCount = buckets;
  }
  FreeHeldLocked();  // links every bucket into the free list, in array order
  m_periodSeconds = recyclePeriodSeconds;
  m_identifier = identifier;
  return KEL_OK;
}

void qvRecyclingAllocator::FreeHeldLocked() {
  for (Bucket* bucket = m_used; bucket; bucket = bucket->m_next) free(static_cast<uint32*>(bucket->m_block) - 1);
  m_used = nullptr;
  m_free = nullptr;
  for (uint32 i = m_bucketCount; i > 0; --i) {
    Bucket& bucket = m_buckets[i - 1];
    bucket.m_size = 0;
    bucket.m_block = nullptr;
    bucket.m_next = m_free;
    m_free = &bucket;
  }
}

void qvRecyclingAllocator::StartTimerLocked() {
  InterfacePtr<qvIThread> owner;
  if (KEL_FAILED(KEL_GetMainThread(owner.Receive())) && KEL_FAILED(GetCurrentThreadObject(owner.Receive()))) return;
  InterfacePtr<qvITimer> timer;
  if (KEL_FAILED(NewTimerForThread(owner.Get(), timer.Receive()))) return;
  uint64 periodMs = static_cast<uint64>(m_periodSeconds) * 1000;
  if (periodMs > 0xFFFFFFFFu) periodMs = 0xFFFFFFFFu;
  if (KEL_FAILED(timer->InitWithCallbackObject(m_check, static_cast<uint32>(periodMs), KEL_TIMER_REPEATING_SLACK)))
    return;  // no timer thread: the pool is kept until it is released
  m_timer = timer.Detach();
}

void qvRecyclingAllocator::CheckForRelease() {
  if (KEL_AtomicSet(&m_touched, 0) != 0) return;  // used during the period
  qvITimer* timer;
  {
    MutexHold hold(m_lock);
    FreeHeldLocked();
    timer = m_timer;
    m_timer = nullptr;
  }
  if (timer) {
    timer->Cancel();
    timer->Release();
  }
}

}  // namespace

qvresult __cdecl RecyclingAllocatorConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (out) *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  qvRecyclingAllocator* allocator = qvRecyclingAllocator::Create();
  if (!allocator) return KEL_E_OUTOFMEMORY;
  allocator->AddRef();
  qvresult rv = allocator->Init(0, 10, 0);
  if (KEL_SUCCEEDED(rv)) rv = allocator->QueryInterface(iid, out);
  allocator->Release();
  return rv;
}

}  // namespace kelcore

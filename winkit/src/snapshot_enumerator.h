// A COM enumerator over a copy of its items, taken when it is made: later
// changes of the source do not show. Each item is referenced while the
// enumerator holds it; items handed out are referenced for the caller.
// An enumerator keeps the module locked while it lives.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <stdlib.h>

#include <new>

#include "winkit/com_module.h"

namespace winkit {

template <class IEnum, class Item, class Traits>
class SnapshotEnumerator final : public IEnum {
 public:
  static HRESULT Create(const Item* items, ULONG count, ULONG position, IEnum** out) {
    *out = nullptr;
    SnapshotEnumerator* enumerator = new (std::nothrow) SnapshotEnumerator();
    if (!enumerator) return E_OUTOFMEMORY;
    if (count) {
      enumerator->m_items = static_cast<Item*>(malloc(sizeof(Item) * count));
      if (!enumerator->m_items) {
        delete enumerator;
        return E_OUTOFMEMORY;
      }
      for (ULONG i = 0; i < count; ++i) {
        enumerator->m_items[i] = items[i];
        Traits::AddRef(enumerator->m_items[i]);
      }
    }
    enumerator->m_count = count;
    enumerator->m_position = position;
    enumerator->m_refCount = 1;
    *out = enumerator;
    return S_OK;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, Traits::Iid())) return E_NOINTERFACE;
    *out = static_cast<IEnum*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }

  // A null `fetched` is allowed only when one item is asked for.
  STDMETHODIMP Next(ULONG wanted, Item* items, ULONG* fetched) override {
    if (!items || (wanted != 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < wanted && m_position < m_count) {
      items[n] = m_items[m_position++];
      Traits::AddRef(items[n]);
      ++n;
    }
    if (fetched) *fetched = n;
    return n == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    if (m_count - m_position < count) {
      m_position = m_count;
      return S_FALSE;
    }
    m_position += count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    m_position = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnum** out) override {
    if (!out) return E_POINTER;
    return Create(m_items, m_count, m_position, out);
  }

 private:
  SnapshotEnumerator() { Module().Lock(); }
  ~SnapshotEnumerator() {
    for (ULONG i = 0; i < m_count; ++i) Traits::Release(m_items[i]);
    free(m_items);
    Module().Unlock();
  }

  Item* m_items = nullptr;
  ULONG m_count = 0;
  ULONG m_position = 0;
  ULONG m_refCount = 0;
};

}  // namespace winkit

/*
 * Gives scripts an image's width and height: MakeSize takes an object from the pool, fills its two
 * fields and passes it out as IDispatch, and the getters copy them.
 */
#include "size_dispatch.h"

#include <winkit/pooled_object.h>

namespace ui {

const winkit::InterfaceEntry* SizeDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<SizeDispatch, ISizeDispatch>(IID_IDispatch),
      winkit::Interface<SizeDispatch, ISizeDispatch>(IID_ISizeDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

STDMETHODIMP SizeDispatch::get_width(ULONG* out) {
  if (!out) return E_POINTER;
  *out = m_width;
  return S_OK;
}

STDMETHODIMP SizeDispatch::get_height(ULONG* out) {
  if (!out) return E_POINTER;
  *out = m_height;
  return S_OK;
}

HRESULT MakeSize(uint32 width, uint32 height, IDispatch** out) {
  *out = nullptr;
  winkit::PooledObject<SizeDispatch>* size = winkit::PooledObject<SizeDispatch>::Take();
  if (!size) return E_OUTOFMEMORY;
  // The class has no setters, so MakeSize fills the private fields as a friend before anyone else
  // sees the object.
  size->m_width = width;
  size->m_height = height;
  *out = size;
  return S_OK;
}

}  // namespace ui

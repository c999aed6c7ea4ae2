// SizeDispatch: an image size handed to scripts, filled once when it is
// made and never changed. Only pooled objects exist.
#pragma once

#include <winkit/com_object.h>
#include <winkit/dispatch_impl.h>

#include "kelcore.h"
#include "ui.h"

namespace ui {

class SizeDispatch : public winkit::ComObjectRoot, public winkit::DispatchImpl<ISizeDispatch, &IID_ISizeDispatch> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_width(ULONG* out) override;
  STDMETHODIMP get_height(ULONG* out) override;

 protected:
  SizeDispatch() = default;
  ~SizeDispatch() = default;

 private:
  friend HRESULT MakeSize(uint32 width, uint32 height, IDispatch** out);
  uint32 m_width = 0;
  uint32 m_height = 0;
};

// A pooled size object of width x height.
HRESULT MakeSize(uint32 width, uint32 height, IDispatch** out);

}  // namespace ui

// ISupportErrorInfo of an object whose own dual interface is *Iid: S_OK for
// that interface, S_FALSE for every other.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace winkit {

template <const IID* Iid>
class SupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsEqualIID(iid, *Iid) ? S_OK : S_FALSE;
  }

 protected:
  SupportErrorInfoImpl() = default;
  ~SupportErrorInfoImpl() = default;
};

}  // namespace winkit

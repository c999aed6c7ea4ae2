// QueryInterface from one list per class: each class states the interfaces
// it answers in one place, in order, ending with EndOfInterfaces(). IUnknown
// is answered with the first entry, which must be an interface of the object
// itself.
//
//   const winkit::InterfaceEntry* Widget::Interfaces() {
//     static const winkit::InterfaceEntry list[] = {
//         winkit::Interface<Widget, IWidget>(IID_IWidget),
//         winkit::Interface<Widget, IWidget>(IID_IDispatch),
//         winkit::Interface<Widget, ISupportErrorInfo>(IID_ISupportErrorInfo),
//         winkit::EndOfInterfaces()};
//     return list;
//   }
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace winkit {

struct InterfaceEntry {
  const IID* iid;
  // The interface inside the object, or null when `query` answers instead.
  void* (*cast)(void* object);
  // Hands the request to another object (for example an aggregated one).
  HRESULT (*query)(void* object, REFIID iid, void** out);
};

template <class T, class I>
void* CastToInterface(void* object) {
  return static_cast<I*>(static_cast<T*>(object));
}

// `iid` answered by the object's `I` part.
template <class T, class I>
constexpr InterfaceEntry Interface(const IID& iid) {
  return InterfaceEntry{&iid, &CastToInterface<T, I>, nullptr};
}

template <class T, IUnknown* T::*Member>
HRESULT QueryMember(void* object, REFIID iid, void** out) {
  IUnknown* inner = static_cast<T*>(object)->*Member;
  if (!inner) return E_NOINTERFACE;
  return inner->QueryInterface(iid, out);
}

// `iid` answered by the object that the member `Member` holds (null: no
// interface).
template <class T, IUnknown* T::*Member>
constexpr InterfaceEntry DelegatedInterface(const IID& iid) {
  return InterfaceEntry{&iid, nullptr, &QueryMember<T, Member>};
}

constexpr InterfaceEntry EndOfInterfaces() { return InterfaceEntry{nullptr, nullptr, nullptr}; }

// `object` is the T* that the list's entries take. E_POINTER for a null
// `out`; otherwise `*out` is cleared first and holds the interface,
// AddRef'd, on success.
HRESULT QueryInterfaceFromList(void* object, const InterfaceEntry* list, REFIID iid, void** out);

// The object's IUnknown: its first listed interface (not AddRef'd).
IUnknown* FirstInterface(void* object, const InterfaceEntry* list);

}  // namespace winkit

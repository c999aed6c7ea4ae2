// Connection points for outgoing dispinterfaces. A ConnectionPoint is a
// member of the object that fires the events; the object derives from
// ConnectionPointContainerImpl and adds its points in its constructor.
// A point counts its references on its container, so it keeps the object
// alive while a client holds it.
//
// Sinks are kept in a growable array of slots; a sink's cookie is its slot
// number plus one and a freed slot is used again. Events go to every sink
// in slot order through IDispatch::Invoke with DISPATCH_METHOD.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

namespace winkit {

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `container` is the object that holds this point (not counted);
  // `eventIid` a dispinterface.
  ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;

  const IID& EventIid() const { return m_eventIid; }
  bool HasSinks() const;

  // Calls every advised sink in order with Invoke(id, IID_NULL,
  // LOCALE_USER_DEFAULT, DISPATCH_METHOD); `args` in the method's order
  // (at most 16). Each sink is held during its call; a sink may advise or
  // unadvise while the event runs. The sinks' results are not used, and an
  // exception out of a sink ends that call only.
  HRESULT Fire(DISPID id, const VARIANT* args = nullptr, UINT count = 0);

  // Releases every sink (for example when the object's window goes away).
  void ReleaseSinks();

 private:
  IConnectionPointContainer* m_container;
  IID m_eventIid;
  IDispatch** m_sinks = nullptr;
  DWORD m_capacity = 0;
};

class ConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

 protected:
  ConnectionPointContainerImpl() = default;
  ~ConnectionPointContainerImpl() = default;

  // `point` must live as long as the container; at most kMaxPoints.
  void AddConnectionPoint(ConnectionPoint* point);

 private:
  static constexpr UINT kMaxPoints = 4;
  ConnectionPoint* m_points[kMaxPoints] = {};
  UINT m_pointCount = 0;
};

}  // namespace winkit

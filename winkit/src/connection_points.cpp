/*
 * Implements the source side of COM events. A container hands out connection points by event
 * interface, and a point keeps a growable array of sinks that Fire calls in slot order. A cookie
 * is the sink's array index plus one, so sinks stay in their slots and a freed slot is reused by a
 * later Advise. AddRef and Release on a point go to the container, so points and container live
 * and die together.
 */
#include "winkit/connection_points.h"

#include <stdlib.h>

#include "snapshot_enumerator.h"
#include "winkit/window_boundary.h"

namespace winkit {

namespace {

// The counted reference of a CONNECTDATA is its pUnk member; the cookie beside it is plain data.
struct ConnectionTraits {
  static const IID& Iid() { return IID_IEnumConnections; }
  static void AddRef(CONNECTDATA& data) { data.pUnk->AddRef(); }
  static void Release(CONNECTDATA& data) { data.pUnk->Release(); }
};

struct ConnectionPointTraits {
  static const IID& Iid() { return IID_IEnumConnectionPoints; }
  static void AddRef(IConnectionPoint* point) { point->AddRef(); }
  static void Release(IConnectionPoint* point) { point->Release(); }
};

typedef SnapshotEnumerator<IEnumConnections, CONNECTDATA, ConnectionTraits> EnumConnectionsImpl;
typedef SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, ConnectionPointTraits>
    EnumConnectionPointsImpl;

// Bounds the stack array in Fire, which refuses a longer argument list with E_INVALIDARG.
constexpr UINT kMaxEventArgs = 16;

}  // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid)
    : m_container(container), m_eventIid(eventIid) {}

// The sinks must be released while the array that lists them still exists.
ConnectionPoint::~ConnectionPoint() {
  ReleaseSinks();
  free(m_sinks);
}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint)) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

// Counting on the container means that a client holding just this point also keeps the container
// alive.
STDMETHODIMP_(ULONG) ConnectionPoint::AddRef() { return m_container->AddRef(); }

STDMETHODIMP_(ULONG) ConnectionPoint::Release() { return m_container->Release(); }

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = m_eventIid;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = m_container;
  m_container->AddRef();
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  // Zero is not a valid cookie, so after a failed Advise the caller holds a value that Unadvise
  // rejects.
  if (cookie) *cookie = 0;
  if (!sink || !cookie) return E_POINTER;
  IDispatch* events = nullptr;
  // The sink is asked for the event interface itself and then used as IDispatch, so that interface
  // must derive from IDispatch. The reference gained here becomes the array's own.
  if (FAILED(sink->QueryInterface(m_eventIid, reinterpret_cast<void**>(&events))) || !events) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // Takes the first free slot, growing the array from 0 to 4 to 8 when it is full. If cookie 2 of
  // four was given up, slot 1 is free and the next Advise returns 2 again.
  DWORD slot = 0;
  while (slot < m_capacity && m_sinks[slot]) ++slot;
  if (slot == m_capacity) {
    DWORD capacity = m_capacity ? m_capacity * 2 : 4;
    void* grown = realloc(m_sinks, sizeof(IDispatch*) * capacity);
    // A failed realloc leaves the old block intact, so existing sinks and cookies stay valid and
    // just the new reference is given back.
    if (!grown) {
      events->Release();
      return CONNECT_E_ADVISELIMIT;
    }
    m_sinks = static_cast<IDispatch**>(grown);
    for (DWORD i = m_capacity; i < capacity; ++i) m_sinks[i] = nullptr;
    m_capacity = capacity;
  }
  m_sinks[slot] = events;
  *cookie = slot + 1;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  if (cookie == 0 || cookie > m_capacity || !m_sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = m_sinks[cookie - 1];
  // The slot is emptied before Release, because Release can run sink code that calls back into
  // this object.
  m_sinks[cookie - 1] = nullptr;
  sink->Release();
  return S_OK;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ULONG count = 0;
  CONNECTDATA* connections = nullptr;
  if (m_capacity) {
    connections = static_cast<CONNECTDATA*>(malloc(sizeof(CONNECTDATA) * m_capacity));
    if (!connections) return E_OUTOFMEMORY;
    for (DWORD i = 0; i < m_capacity; ++i) {
      if (!m_sinks[i]) continue;
      connections[count].pUnk = m_sinks[i];
      connections[count].dwCookie = i + 1;
      ++count;
    }
  }
  HRESULT hr = EnumConnectionsImpl::Create(connections, count, 0, out);
  // The array was a temporary with borrowed pointers, so it is freed whether or not Create
  // succeeded.
  free(connections);
  return hr;
}

bool ConnectionPoint::HasSinks() const {
  for (DWORD i = 0; i < m_capacity; ++i) {
    if (m_sinks[i]) return true;
  }
  return false;
}

HRESULT ConnectionPoint::Fire(DISPID id, const VARIANT* args, UINT count) {
  if (count > kMaxEventArgs || (count && !args)) return E_INVALIDARG;
  // A sink may drop the last outside reference of the object while it runs.
  m_container->AddRef();
  // The array and its capacity are read afresh on each turn, since a sink may call Advise and make
  // realloc move the block. A sink added in a later slot during the loop still gets this event.
  for (DWORD i = 0; i < m_capacity; ++i) {
    IDispatch* sink = m_sinks[i];
    if (!sink) continue;
    // Invoke takes the arguments last to first; a fresh copy for each sink.
    VARIANTARG reversed[kMaxEventArgs];
    // With three arguments args[0] lands in reversed[2]. The copies are shallow, so strings and
    // interfaces in them still belong to the caller.
    for (UINT a = 0; a < count; ++a) reversed[count - 1 - a] = args[a];
    DISPPARAMS params = {count ? reversed : nullptr, nullptr, count, 0};
    // A sink may unadvise itself inside Invoke, which drops the array's reference; this one keeps
    // it alive until the call returns.
    sink->AddRef();
    // A sink that throws (it must not) does not stop the others.
    try {
      sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    } catch (...) {
      static LONG once = 0;
      ReportCaughtFailure(L"winkit: an event sink's call", &once);
    }
    sink->Release();
  }
  m_container->Release();
  return S_OK;
}

void ConnectionPoint::ReleaseSinks() {
  for (DWORD i = 0; i < m_capacity; ++i) {
    IDispatch* sink = m_sinks[i];
    if (!sink) continue;
    m_sinks[i] = nullptr;
    sink->Release();
  }
}

void ConnectionPointContainerImpl::AddConnectionPoint(ConnectionPoint* point) {
  if (m_pointCount < kMaxPoints) m_points[m_pointCount++] = point;
}

STDMETHODIMP ConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  IConnectionPoint* points[kMaxPoints];
  for (UINT i = 0; i < m_pointCount; ++i) points[i] = m_points[i];
  return EnumConnectionPointsImpl::Create(points, m_pointCount, 0, out);
}

STDMETHODIMP ConnectionPointContainerImpl::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (UINT i = 0; i < m_pointCount; ++i) {
    if (IsEqualIID(iid, m_points[i]->EventIid())) {
      *out = m_points[i];
      (*out)->AddRef();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace winkit

// Events: work items posted to one thread's event queue and handled there in
// order. The record belongs to whoever made it until it has been handled
// (its destructor then runs) or revoked.
#pragma once

#include "kel/base.h"
#include "kel/runtime.h"

typedef struct qvEvent qvEvent;
typedef void*(__cdecl* qvEventHandler)(qvEvent* event);
typedef void(__cdecl* qvEventDestructor)(qvEvent* event);

struct qvEvent {
  qvEvent* m_next;  // circular list; an unlinked event points at itself
  qvEvent* m_prev;
  qvEventHandler m_handler;
  qvEventDestructor m_destructor;
  void* m_owner;     // events are revoked by owner
  int32 m_syncState;  // non-zero while a poster waits; afterwards the handler's result
  KEL_Mutex* m_lock;  // only for a synchronous post
  KEL_CondVar* m_condVar;
  int32 m_done;
};

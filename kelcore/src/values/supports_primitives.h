// Component constructors of the supports primitives other than the ID and
// 8-bit string ones (values/supports_id.h, values/supports_cstring.h). Each
// refuses an outer object with 0x80040110.
#pragma once

#include "kel/supports.h"

namespace kelcore {

// Declares one constructor for each primitive, all with the same signature. Each passes the outer
// object, the wanted interface and the place for the result to ConstructComponent, together with
// the class to build. None takes a first value: a new object starts as an empty text, zero, false
// or null and is filled through its SetData.
qvresult __cdecl SupportsStringConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRBoolConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRUint8Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRUint16Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRUint32Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRUint64Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRTimeConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsCharConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRInt16Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRInt32Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsPRInt64Constructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsFloatConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsDoubleConstructor(qvIBase* outer, const qvID& iid, void** out);
// The pointer stored here is neither counted nor freed, while the interface-pointer primitive
// below holds a reference to its object.
qvresult __cdecl SupportsVoidConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SupportsInterfacePointerConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore

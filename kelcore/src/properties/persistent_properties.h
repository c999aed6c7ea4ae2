// qvPersistentProperties ("@core/persistent-properties;1"): names (UTF-8) to
// 16-bit texts, loaded from a key=value text; every name and value copy
// lives in an arena until the object dies. Atomic reference count, but one
// thread at a time uses it.
#pragma once

#include "kel/properties.h"

namespace kelcore {

// Component constructor: an outer object is refused with 0x80040110.
qvresult __cdecl PersistentPropertiesConstructor(qvIBase* outer, const qvID& iid, void** out);

// Reads key=value pairs from `stream` (UTF-8) and hands each to
// receiver->SetStringProperty; see properties_loader.cpp for the format.
qvresult LoadPropertiesText(qvIInputStream* stream, qvIPersistentProperties* receiver);

// A new name/value pair holding copies of both, with one reference.
qvresult NewPropertyElement(const char* key, const char16* value, qvIPropertyElement** out);

}  // namespace kelcore

// Objects that map names to values: "@core/properties;1" (8-bit names to
// objects, aggregatable), "@core/persistent-properties;1" (names to 16-bit
// texts loaded from a key=value text) and "@core/hash-property-bag;1"
// (16-bit names to variants). Key arrays and texts handed out are KEL_Alloc
// blocks the caller frees.
#pragma once

#include "kel/base.h"
#include "kel/enumerator.h"
#include "kel/ibase.h"
#include "kel/strings.h"

#define KEL_PROPERTIES_CONTRACTID "@core/properties;1"
#define KEL_PERSISTENT_PROPERTIES_CONTRACTID "@core/persistent-properties;1"
#define KEL_HASH_PROPERTY_BAG_CONTRACTID "@core/hash-property-bag;1"

#ifdef __cplusplus
struct qvIInputStream;
struct qvIOutputStream;
struct qvIVariant;

// {4DE2BC90-B1BF-11D3-93B6-00104BA0FD40}
constexpr qvID KEL_PROPERTIES_CID = {0x4DE2BC90, 0xB1BF, 0x11D3,
                                     {0x93, 0xB6, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40}};
// {2245E573-9464-11D2-9B8B-00805F8A16D9}
constexpr qvID KEL_PERSISTENT_PROPERTIES_CID = {0x2245E573, 0x9464, 0x11D2,
                                                {0x9B, 0x8B, 0x00, 0x80, 0x5F, 0x8A, 0x16, 0xD9}};
// {678C50B8-6BCB-4AD0-B9B8-C81175955199}
constexpr qvID KEL_HASH_PROPERTY_BAG_CID = {0x678C50B8, 0x6BCB, 0x4AD0,
                                            {0xB9, 0xB8, 0xC8, 0x11, 0x75, 0x95, 0x51, 0x99}};

struct qvIProperties : qvIBase {
  KEL_INTERFACE_ID(0x78650582, 0x4E93, 0x4B60, 0x8E, 0x85, 0x26, 0xEB, 0xD3, 0xEB, 0x14, 0xCA);

  // The value under `name`, queried for iid.
  KEL_METHOD Get(const char* name, const qvID& iid, void** out) = 0;
  KEL_METHOD Set(const char* name, qvIBase* value) = 0;
  KEL_METHOD Has(const char* name, bool* out) = 0;
  KEL_METHOD Undefine(const char* name) = 0;
  // A KEL_Alloc array of KEL_Alloc copies of the names; the caller frees all.
  KEL_METHOD GetKeys(uint32* count, char*** keys) = 0;
};

// The qvIProperties slots of this interface answer 0x80004001. Names are
// UTF-8, values 16-bit texts.
struct qvIPersistentProperties : qvIProperties {
  KEL_INTERFACE_ID(0x1A180F60, 0x93B2, 0x11D2, 0x9B, 0x8B, 0x00, 0x80, 0x5F, 0x8A, 0x16, 0xD9);
  KEL_METHOD Load(qvIInputStream* stream) = 0;
  KEL_METHOD Save(qvIOutputStream* stream, const qvStringContainer* header) = 0;
  // The object whose SetStringProperty receives the pairs Load reads; it
  // must outlive the loads. Null keeps the current one.
  KEL_METHOD SetReceiver(qvIPersistentProperties* receiver) = 0;
  // qvIPropertyElement objects, one per pair.
  KEL_METHOD Enumerate(qvIEnumerator** out) = 0;
  KEL_METHOD GetStringProperty(const qvStringContainer* name, qvWStringContainer* out) = 0;
  // The value replaced, when there was one, is copied into *oldValue.
  KEL_METHOD SetStringProperty(const qvStringContainer* name, const qvWStringContainer* value,
                               qvWStringContainer* oldValue) = 0;
};

struct qvIPropertyElement : qvIBase {
  KEL_INTERFACE_ID(0x283EE646, 0x1AEF, 0x11D4, 0x98, 0xB3, 0x00, 0xC0, 0x4F, 0xA0, 0xCE, 0x9A);
  KEL_METHOD GetKey(qvStringContainer* out) = 0;
  KEL_METHOD SetKey(const qvStringContainer* key) = 0;
  KEL_METHOD GetValue(qvWStringContainer* out) = 0;
  KEL_METHOD SetValue(const qvWStringContainer* value) = 0;
};

struct qvIPropertyBag : qvIBase {
  KEL_INTERFACE_ID(0xBFCD37B0, 0xA49F, 0x11D5, 0x91, 0x0D, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A);
  // qvIProperty objects over a snapshot of the entries.
  KEL_METHOD GetEnumerator(qvIEnumerator** out) = 0;
  KEL_METHOD GetProperty(const qvWStringContainer* name, qvIVariant** out) = 0;
};

struct qvIWritablePropertyBag : qvIPropertyBag {
  KEL_INTERFACE_ID(0x96FC4671, 0xEEB4, 0x4823, 0x94, 0x21, 0xE5, 0x0F, 0xB7, 0x0A, 0xD3, 0x53);
  KEL_METHOD SetProperty(const qvWStringContainer* name, qvIVariant* value) = 0;
  KEL_METHOD DeleteProperty(const qvWStringContainer* name) = 0;
};

// The typed getters answer 0x80040111 for an absent name and otherwise the
// variant getter's result.
struct qvITypedPropertyBag : qvIPropertyBag {
  KEL_INTERFACE_ID(0xEE42C54A, 0x19D3, 0x472B, 0x8B, 0xC3, 0x76, 0x31, 0x8D, 0x5A, 0xB5, 0xF4);
  KEL_METHOD GetPropertyAsInt32(const qvWStringContainer* name, int32* out) = 0;
  KEL_METHOD GetPropertyAsUint32(const qvWStringContainer* name, uint32* out) = 0;
  KEL_METHOD GetPropertyAsInt64(const qvWStringContainer* name, int64* out) = 0;
  KEL_METHOD GetPropertyAsUint64(const qvWStringContainer* name, uint64* out) = 0;
  KEL_METHOD GetPropertyAsDouble(const qvWStringContainer* name, double* out) = 0;
  KEL_METHOD GetPropertyAsWideString(const qvWStringContainer* name, qvWStringContainer* out) = 0;
  KEL_METHOD GetPropertyAsNarrowString(const qvWStringContainer* name, qvStringContainer* out) = 0;
  KEL_METHOD GetPropertyAsUTF8String(const qvWStringContainer* name, qvStringContainer* out) = 0;
  KEL_METHOD GetPropertyAsBool(const qvWStringContainer* name, bool* out) = 0;
  KEL_METHOD GetPropertyAsInterface(const qvWStringContainer* name, const qvID& iid, void** out) = 0;
};

struct qvIWritableTypedPropertyBag : qvITypedPropertyBag {
  KEL_INTERFACE_ID(0x9BB35F13, 0x0096, 0x4A31, 0x83, 0x3A, 0xAC, 0xD9, 0x70, 0x01, 0x13, 0x2D);
  KEL_METHOD SetPropertyAsInt32(const qvWStringContainer* name, int32 value) = 0;
  KEL_METHOD SetPropertyAsUint32(const qvWStringContainer* name, uint32 value) = 0;
  KEL_METHOD SetPropertyAsInt64(const qvWStringContainer* name, int64 value) = 0;
  KEL_METHOD SetPropertyAsUint64(const qvWStringContainer* name, uint64 value) = 0;
  KEL_METHOD SetPropertyAsDouble(const qvWStringContainer* name, double value) = 0;
  KEL_METHOD SetPropertyAsWideString(const qvWStringContainer* name, const qvWStringContainer* value) = 0;
  KEL_METHOD SetPropertyAsNarrowString(const qvWStringContainer* name, const qvStringContainer* value) = 0;
  KEL_METHOD SetPropertyAsUTF8String(const qvWStringContainer* name, const qvStringContainer* value) = 0;
  KEL_METHOD SetPropertyAsBool(const qvWStringContainer* name, bool value) = 0;
  KEL_METHOD SetPropertyAsInterface(const qvWStringContainer* name, qvIBase* value) = 0;
};

struct qvIProperty : qvIBase {
  KEL_INTERFACE_ID(0x6DCF9030, 0xA49F, 0x11D5, 0x91, 0x0D, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A);
  KEL_METHOD GetName(qvWStringContainer* out) = 0;
  KEL_METHOD GetValue(qvIVariant** out) = 0;  // AddRef'd
};
#endif

// The directory service: short key names ("CurProcD", the program folder;
// "AppData", the user's application-data folder; ...) resolved to local
// files. Keys are answered by a chain of directory providers; answers a
// provider marks persistent are cached per key. Ask through qvIProperties:
// Get(key, qvIFile's ID) for one location, Get(key, qvIEnumerator's ID) for
// a list key such as "APluginsDL".
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"
#include "kel/properties.h"
#include "kel/results.h"

#define KEL_DIRECTORY_SERVICE_CONTRACTID "@core/file/directory_service;1"
#define KEL_DIRECTORY_SERVICE_CLASSNAME "qvIFile Directory Service"
// Category whose entries name providers the service registers after start-up.
#define KEL_DIRECTORY_PROVIDERS_CATEGORY "corix-directory-providers"

// Success of GetFiles that lets the next provider add its entries too.
#define KEL_S_DIRECTORY_LIST_CONTINUE KEL_RESULT(0x00520002)

#ifdef __cplusplus
struct qvIFile;
struct qvIEnumerator;

// {F00152D0-B40B-11D3-8C9C-000064657374}
constexpr qvID KEL_DIRECTORY_SERVICE_CID = {
    0xF00152D0, 0xB40B, 0x11D3, {0x8C, 0x9C, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};

struct qvIDirectoryProvider : qvIBase {
  KEL_INTERFACE_ID(0xE346A395, 0x5A90, 0x4B76, 0xBD, 0x78, 0x75, 0x46, 0xA5, 0x98, 0x15, 0xA8);

  // The location of `key`. *persistent arrives true; clear it when the
  // answer must not be cached.
  KEL_METHOD GetFile(const char* key, bool* persistent, qvIFile** out) = 0;
};

struct qvIDirectoryListProvider : qvIDirectoryProvider {
  KEL_INTERFACE_ID(0x383D51B8, 0xC946, 0x490D, 0x81, 0x3F, 0xCB, 0xB5, 0xE8, 0xF7, 0xC1, 0xE0);

  // The locations of a list key, as qvIFile elements. Return
  // KEL_S_DIRECTORY_LIST_CONTINUE to let later providers add theirs.
  KEL_METHOD GetFiles(const char* key, qvIEnumerator** out) = 0;
};

struct qvIDirectoryService : qvIBase {
  KEL_INTERFACE_ID(0x633526E6, 0xC861, 0x42E4, 0x80, 0xFB, 0x5A, 0x94, 0xDD, 0x7F, 0x2D, 0x15);

  KEL_METHOD Init() = 0;
  // Providers are asked in the order they were registered, after the
  // service's own application provider and before its system locations.
  KEL_METHOD RegisterProvider(qvIDirectoryProvider* provider) = 0;
  KEL_METHOD UnregisterProvider(qvIDirectoryProvider* provider) = 0;
};
#endif

// Where the component manager reaches the directory service's keys and the
// category manager's lists. Each call tolerates a service that does not exist.
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"

struct qvIFile;
struct qvIEnumerator;

namespace kelcore {

// A directory-service key ("ComsD", "VytComsD", "ComRegF"...) as a file;
// 0xC1F30001 before the directory service exists.
qvresult GetDirectoryFile(const char* key, qvIFile** out);

// The entry names of `category` as "@core/supports-cstring;1" objects, through
// the process's category manager.
qvresult EnumerateCategory(const char* category, qvIEnumerator** out);

}  // namespace kelcore

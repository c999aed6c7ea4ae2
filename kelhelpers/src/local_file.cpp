/*
 * Makes a file object from a wide path, throwing KEL_NewFile's failure code.
 */
#include "kelhelpers/components.h"

namespace KEL {

qvILocalFile* LocalFileFromPath(const qvWStringContainer& path, bool followLinks) {
  qvILocalFile* file = nullptr;
  CheckResult(KEL_NewFile(&path, followLinks ? 1 : 0, &file));
  return file;
}

}  // namespace KEL

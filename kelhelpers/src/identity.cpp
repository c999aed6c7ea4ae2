#include <stdint.h>

#include "kelhelpers/components.h"

namespace KEL {

namespace {
qvIBase* Identity(qvIBase* object) {
  if (!object) return nullptr;
  qvIBase* identity = nullptr;
  object->QueryInterface(qvIBase::kIID, reinterpret_cast<void**>(&identity));
  // Only the address is compared; the reference is not kept.
  if (identity) identity->Release();
  return identity;
}
}  // namespace

int32 CompareIdentity(qvIBase* a, qvIBase* b) {
  if (a == b) return 0;
  intptr_t x = reinterpret_cast<intptr_t>(Identity(a));
  intptr_t y = reinterpret_cast<intptr_t>(Identity(b));
  return static_cast<int32>((x - y) / 4);
}

}  // namespace KEL

/*
 * Compares resources by id, since two objects can stand for the same repository record.
 */
#include "resource_listener.h"

namespace tovemo {

bool IsSameResource(repos::IResource* a, repos::IResource* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  int64 first = -1, second = -1;
  if (KEL_FAILED(a->GetId(&first)) || KEL_FAILED(b->GetId(&second))) return false;
  return first == second;
}

}  // namespace tovemo

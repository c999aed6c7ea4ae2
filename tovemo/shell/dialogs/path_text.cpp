/*
 * Converts wide strings to path objects and back by way of a local library string, and compares
 * two paths. The conversions check each service result, while the comparison folds a failure into
 * its answer.
 */
#include "path_text.h"

#include "kelaux/component_ids.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "string_helpers.h"

namespace tovemo {

kelcore::InterfacePtr<IPath> CreatePath(const std::wstring& text) {
  kelcore::InterfacePtr<IPathService> paths;
  KEL::ServiceByCid(KEL_PATH_SERVICE_CID, paths.Receive());
  KEL::LocalString utf8;
  CStringToKelString(utf8.Get(), text);
  kelcore::InterfacePtr<IPath> path;
  KEL::CheckResult(paths->CreateFromString(&utf8.Get(), path.Receive()));
  return path;
}

std::wstring PathText(IPath* path) {
  if (!path) return std::wstring();
  KEL::LocalString text;
  KEL::CheckResult(path->GetNativeString(text.Ptr()));
  return KelStringToNewCString(text.Get());
}

std::wstring PathLastSegment(IPath* path) {
  if (!path) return std::wstring();
  KEL::LocalString text;
  KEL::CheckResult(path->GetLastSegment(text.Ptr()));
  return KelStringToNewCString(text.Get());
}

bool SamePath(IPath* a, IPath* b) {
  // Two null paths also count as different, so this cannot tell a caller that both are absent.
  if (!a || !b) return false;
  int32 equal = 0;
  return KEL_SUCCEEDED(a->Equals(b, &equal)) && equal != 0;
}

}  // namespace tovemo

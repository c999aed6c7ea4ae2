/*
 * Converts the wide name for the resource's setter and commits only once that setter has
 * succeeded; a null resource or a standard exception also gives false.
 */
#include "rename_resource.h"

#include <exception>

#include "kelhelpers/strings.h"
#include "string_helpers.h"

namespace tovemo {

bool RenameResource(repos::IResource* resource, const std::wstring& name) {
  if (!resource) return false;
  try {
    KEL::LocalString text;
    CStringToKelString(text.Get(), name);
    if (KEL_FAILED(resource->SetName(text.Ptr()))) return false;
    return KEL_SUCCEEDED(resource->Commit());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tovemo

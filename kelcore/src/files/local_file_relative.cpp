// Relative descriptors: UTF-8 text with "/" separators that names this file
// from another one taken as a directory ("../../b/c").
#include <string>
#include <vector>

#include "files/file_text.h"
#include "kel/interface_ptr.h"
#include "files/local_file.h"
#include "runtime/boundary.h"

namespace kelcore {
namespace {

// Translates between a local path and its relative form in both directions. GetRelativeDescriptor
// splits both paths, skips the leading components they share, writes one "../" for each component
// left in the other path and then adds its own. SetRelativeDescriptor walks such text segment by
// segment from a clone of the other file, and this file takes over the result only when the whole
// walk has succeeded.
constexpr size_t kMaxComponents = 32;

// Skips one leading backslash, so "\\server\share" gives "", "server", "share" while "C:\a" gives
// "C:", "a". The empty first part keeps a network path from matching a drive path. A trailing
// backslash adds an empty last part.
qvresult SplitPath(const std::wstring& path, std::vector<std::wstring>& out) {
  size_t position = (!path.empty() && path[0] == L'\\') ? 1 : 0;
  while (position <= path.size()) {
    size_t end = path.find(L'\\', position);
    if (end == std::wstring::npos) end = path.size();
    out.push_back(path.substr(position, end - position));
    // Tested after the push, so 32 components pass and the 33rd fails the whole call.
    if (out.size() > kMaxComponents) return KEL_E_FAIL;
    position = end + 1;
  }
  return KEL_OK;
}

// A network path needs its share: "\\server" alone is no location.
bool IsServerOnly(const std::wstring& path) {
  return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\' &&
         path.find(L'\\', 2) == std::wstring::npos;
}

}  // namespace

qvresult __stdcall qvLocalFile::GetRelativeDescriptor(qvILocalFile* fromFile,
                                                      qvStringContainer* out) {
  return Guarded([&] {
    if (!fromFile) return KEL_E_POINTER;
    if (!out) return KEL_E_INVALIDARG;
    // Cleared first, so a later failure leaves an empty string and not the caller's old text.
    qvresult rv = SetNarrowText(out, std::string());
    if (KEL_FAILED(rv)) return rv;
    std::wstring fromPath;
    rv = PathOfFile(fromFile, fromPath);
    if (KEL_FAILED(rv)) return rv;
    std::vector<std::wstring> mine, theirs;
    if (KEL_FAILED(SplitPath(m_workingPath, mine)) || KEL_FAILED(SplitPath(fromPath, theirs)))
      return KEL_E_FAIL;
    size_t common = 0;
    while (common < mine.size() && common < theirs.size() &&
           EqualsIgnoreCase(mine[common], theirs[common]))
      ++common;
    std::string descriptor;
    // For "C:\a\b\c" seen from "C:\a\x\y" two components are shared, "x" and "y" give "../../",
    // and the result is "../../b/c". Equal paths give an empty descriptor.
    for (size_t i = common; i < theirs.size(); ++i) descriptor += "../";
    for (size_t i = common; i < mine.size(); ++i) {
      std::string component;
      rv = WideToUtf8(mine[i], component);
      if (KEL_FAILED(rv)) return rv;
      // The "../" parts already end in a slash, so one is added only between this file's own
      // components.
      if (i > common) descriptor += '/';
      descriptor += component;
    }
    return SetNarrowText(out, descriptor);
  });
}

// Read as written: each ".." goes up one level, "." and empty segments add nothing;
// climbing above the drive or share root is refused.
qvresult __stdcall qvLocalFile::SetRelativeDescriptor(qvILocalFile* fromFile,
                                                      const qvStringContainer* descriptor) {
  return Guarded([&] {
    if (!fromFile) return KEL_E_POINTER;
    if (!descriptor) return KEL_E_INVALIDARG;
    InterfacePtr<qvIFile> target;
    // The walk changes a clone, so fromFile keeps its path and a bad descriptor leaves this file
    // as it was.
    qvresult rv = fromFile->Clone(target.Receive());
    if (KEL_FAILED(rv)) return rv;
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(descriptor, &data, nullptr);
    std::string text(data, length);
    size_t position = 0;
    while (position <= text.size()) {
      size_t end = text.find('/', position);
      if (end == std::string::npos) end = text.size();
      std::string segment = text.substr(position, end - position);
      position = end + 1;
      if (segment.empty() || segment == ".") continue;
      if (segment == "..") {
        InterfacePtr<qvIFile> parent;
        // GetParent can succeed with a null parent, as it does for "\\server", so the pointer is
        // tested as well as the result.
        if (KEL_FAILED(target->GetParent(parent.Receive())) || !parent)
          return KEL_E_FILE_BAD_PATH;
        std::wstring parentPath;
        rv = PathOfFile(parent.Get(), parentPath);
        if (KEL_FAILED(rv)) return rv;
        if (IsServerOnly(parentPath)) return KEL_E_FILE_BAD_PATH;
        target = parent;
        continue;
      }
      std::wstring name;
      rv = Utf8ToWide(segment.data(), segment.size(), name);
      if (KEL_FAILED(rv)) return rv;
      WideTextView nameText(name);
      rv = target->Append(nameText.Get());
      if (KEL_FAILED(rv)) return rv;
    }
    InterfacePtr<qvILocalFile> result;
    rv = target->QueryInterface(qvILocalFile::kIID, reinterpret_cast<void**>(result.Receive()));
    if (KEL_FAILED(rv)) return rv;
    return InitWithFile(result.Get());
  });
}

}  // namespace kelcore

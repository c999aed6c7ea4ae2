// Builds one 640 x 640 picture of up to four pictures of a folder, two by
// two, each in a 320 x 320 quarter. Entries that are no pictures (folders,
// "desktop.ini", "Thumbs.db", unreadable or damaged files) are skipped. The
// result stays with the job until the starter takes it after the job ran.
#pragma once

#include "image/image.h"
#include "kelaux/path.h"
#include "operation_base.h"

namespace tovemo {

class CollageJob final : public OperationBase {
 public:
  explicit CollageJob(IPath* source) : m_source(source) {}

  // The collage with a new reference, or null before the job succeeded or
  // when the folder did not exist.
  image::IImage* GetResult();

  static constexpr int32 kTotalUnits = 19;

 protected:
  void Run() override;

 private:
  kelcore::InterfacePtr<IPath> m_source;
  const uint32 m_width = 640;
  const uint32 m_height = 640;
  kelcore::InterfacePtr<image::IImage> m_result;
};

}  // namespace tovemo

/*
 * Stands in for a picture repository holding one album and one picture, so that tests can see what
 * their caller asks of it. The repository hands out the album or picture, and these hand out
 * one-row images whose colour tells where they came from. Counters shared by all the objects
 * record the lookups and how many GetImage calls overlapped. A test resets them, runs its calls
 * and then reads them.
 */
#include "fake_repository.h"

#include <vector>

#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "not_implemented_repository.h"

namespace {

// Changed with interlocked calls, because the fakes may be called from several threads at once.
LONG g_lookups = 0;
LONG g_imagesNow = 0;
// The highest value g_imagesNow has reached since the last reset.
LONG g_mostImages = 0;
DWORD g_imageDelay = 0;

// Supplies the reference count and a QueryInterface that offers the one named interface. It leaves
// the class in its public section.
#define FAKE_OBJECT(Class, Interface)                                                   \
  KEL_COMPONENT_REFCOUNT(Class)                                                         \
                                                                                        \
 public:                                                                                \
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {                     \
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<Interface>(this)});              \
  }

// For methods the tests do not need: the call fails and leaves its out parameters untouched.
#define NOT_HERE(...) \
  KEL_METHOD __VA_ARGS__ override { return KEL_E_NOTIMPL; }

class FakeImage final : public image::IImage {
  FAKE_OBJECT(FakeImage, image::IImage)

 public:
  // A single row of `width` equal pixels. At 32 bits a pixel the rows need no padding, so the
  // vector serves directly as the bitmap's bits.
  FakeImage(uint32 pixel, uint32 width) : m_bits(width, pixel) {
    m_info = {};
    m_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_info.bmiHeader.biWidth = static_cast<LONG>(width);
    m_info.bmiHeader.biHeight = 1;
    m_info.bmiHeader.biPlanes = 1;
    m_info.bmiHeader.biBitCount = 32;
    m_info.bmiHeader.biCompression = BI_RGB;
  }
  KEL_METHOD GetWidth(uint32* width) override {
    *width = static_cast<uint32>(m_bits.size());
    return KEL_OK;
  }
  KEL_METHOD GetHeight(uint32* height) override {
    *height = 1;
    return KEL_OK;
  }
  // The pointer leads into the image's own vector, so it holds only as long as the caller keeps a
  // reference to the image.
  KEL_METHOD GetBits(void** bits) override {
    *bits = m_bits.data();
    return KEL_OK;
  }
  KEL_METHOD GetBitmapInfoHeader(BITMAPINFOHEADER** header) override {
    *header = &m_info.bmiHeader;
    return KEL_OK;
  }
  KEL_METHOD GetBitmapInfo(BITMAPINFO** info) override {
    *info = &m_info;
    return KEL_OK;
  }

 private:
  std::vector<uint32> m_bits;
  BITMAPINFO m_info;
};

class FakePicture final : public repos::IPicture {
  FAKE_OBJECT(FakePicture, repos::IPicture)

 public:
  NOT_HERE(GetId(int64*))
  NOT_HERE(GetRevision(int32*))
  NOT_HERE(GetName(qvStringContainer*))
  NOT_HERE(SetName(const qvStringContainer*))
  NOT_HERE(GetBrief(qvStringContainer*))
  NOT_HERE(SetBrief(const qvStringContainer*))
  NOT_HERE(GetShortBrief(qvStringContainer*))
  NOT_HERE(Exists(int32*))
  NOT_HERE(IsDirty(int32*))
  NOT_HERE(Update())
  NOT_HERE(Commit())
  NOT_HERE(Duplicate(repos::IResource**))
  NOT_HERE(GetAlbumId(int64*))
  NOT_HERE(GetAlbum(repos::IAlbum**))
  NOT_HERE(GetLocation(IPath**))
  NOT_HERE(GetShare(int32*))
  NOT_HERE(SetShare(int32))
  NOT_HERE(GetFileName(qvStringContainer*))
  NOT_HERE(GetFileSize(int64*))
  NOT_HERE(GetFileModifiedTime(int64*))
  NOT_HERE(GetImageFormat(int32*))
  NOT_HERE(GetImageWidth(uint32*))
  NOT_HERE(GetImageHeight(uint32*))
  NOT_HERE(IsImageCached(int32, int32*))
  NOT_HERE(GetImageSize(int32, uint32*, uint32*))
  KEL_METHOD GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth,
                                                uint32* fittedHeight, int32) override {
    *fittedWidth = width;
    *fittedHeight = height;
    // The requested size is reported back as the fitted one, with no regard to proportions.
    return KEL_OK;
  }
  // The low digits of the pixel carry the kind, so a test can tell which one was asked for: kind 3
  // gives 0xFF100003.
  KEL_METHOD GetImage(int32 kind, image::IImage** out) override {
    *out = nullptr;
    LONG now = InterlockedIncrement(&g_imagesNow);
    // Raises the peak without losing a higher value from another thread. If this call is the third
    // and the peak reads 2, it tries to store 3; should another thread have stored 4 meanwhile,
    // the exchange fails, 4 is read again and the loop ends.
    for (LONG most = g_mostImages; now > most; most = g_mostImages) {
      InterlockedCompareExchange(&g_mostImages, now, most);
    }
    // Holds the call open while it is counted, so that calls from other threads have time to
    // overlap with it.
    Sleep(g_imageDelay);
    // Comes before the test of `kind`, so a refused call is also counted down again.
    InterlockedDecrement(&g_imagesNow);
    if (kind < 0 || kind > 5) return KEL_E_INVALIDARG;
    *out = NewFakeImage(0xFF100000u + static_cast<uint32>(kind));
    return KEL_OK;
  }
};

class FakeAlbum final : public repos::IAlbum {
  FAKE_OBJECT(FakeAlbum, repos::IAlbum)

 public:
  NOT_HERE(GetId(int64*))
  NOT_HERE(GetRevision(int32*))
  NOT_HERE(GetName(qvStringContainer*))
  NOT_HERE(SetName(const qvStringContainer*))
  NOT_HERE(GetBrief(qvStringContainer*))
  NOT_HERE(SetBrief(const qvStringContainer*))
  NOT_HERE(GetShortBrief(qvStringContainer*))
  NOT_HERE(Exists(int32*))
  NOT_HERE(IsDirty(int32*))
  NOT_HERE(Update())
  NOT_HERE(Commit())
  NOT_HERE(Duplicate(repos::IResource**))
  NOT_HERE(GetCreateTime(int64*))
  NOT_HERE(GetModifiedTime(int64*))
  NOT_HERE(GetLocation(IPath**))
  NOT_HERE(IsLocationValid(int32*))
  NOT_HERE(GetCategoryId(int64*))
  NOT_HERE(SetCategoryId(int64))
  NOT_HERE(GetCategory(repos::ICategory**))
  NOT_HERE(GetSortMethod(int32*))
  NOT_HERE(SetSortMethod(int32))
  NOT_HERE(GetSortDirection(int32*))
  NOT_HERE(SetSortDirection(int32))
  KEL_METHOD HasCover(int32* hasCover) override {
    *hasCover = 1;
    return KEL_OK;
  }
  // The colour differs from those of FakePicture, which tells a cover from a picture. Covers are
  // neither delayed nor counted in the peak.
  KEL_METHOD GetCover(IProgressMonitor*, image::IImage** cover) override {
    *cover = NewFakeImage(0xFFC0FFEE);
    return KEL_OK;
  }
  NOT_HERE(SetCover(image::IImage*))
  NOT_HERE(GetPictureCount(uint32, uint32*))
  NOT_HERE(GetPictures(uint32, uint32*, repos::IPicture***))
  NOT_HERE(GetPictureEnumerator(uint32, qvIEnumerator**))
  NOT_HERE(RunLocationTask(IProgressMonitor*))
  NOT_HERE(Relocate(IPath*, IProgressMonitor*))
  NOT_HERE(Delete(IProgressMonitor*))
};

// Finds just the two fixed ids; the other repository calls are left to the base class.
class FakeRepository final : public testsupport::NotImplementedRepository {
  FAKE_OBJECT(FakeRepository, repos::IRepository)

 public:
  KEL_METHOD GetAlbum(int64 id, repos::IAlbum** album) override {
    *album = nullptr;
    // Counted before the id is compared, so a miss counts as well. An unknown id is no error: the
    // result is KEL_OK with a null album.
    InterlockedIncrement(&g_lookups);
    if (id == kFakeAlbumId) {
      *album = new FakeAlbum;
      (*album)->AddRef();
    }
    return KEL_OK;
  }
  KEL_METHOD GetPicture(int64 id, repos::IPicture** picture) override {
    *picture = nullptr;
    // Counts into the same total as GetAlbum. Each hit creates a new picture, so two lookups of
    // one id give different objects.
    InterlockedIncrement(&g_lookups);
    if (id == kFakePictureId) {
      *picture = new FakePicture;
      (*picture)->AddRef();
    }
    return KEL_OK;
  }
};

}  // namespace

image::IImage* NewFakeImage(uint32 pixel, uint32 width) {
  image::IImage* image = new FakeImage(pixel, width);
  // This reference belongs to the caller, who has to release it; GetImage and GetCover pass it on
  // in the same way.
  image->AddRef();
  return image;
}

repos::IRepository* NewFakeRepository() {
  repos::IRepository* repository = new FakeRepository;
  repository->AddRef();
  return repository;
}

// Call it while no GetImage is running. g_imagesNow is left alone, since it returns to 0 by itself
// once every call has ended.
void ResetFakeRepositoryCounts(DWORD imageDelay) {
  g_lookups = 0;
  g_mostImages = 0;
  g_imageDelay = imageDelay;
}

LONG FakeLookups() { return g_lookups; }
// 1 means that the GetImage calls since the reset ran one after another, 0 that there were none.
// Read it after the calling threads are done, when the value is final.
LONG FakeMostImagesAtOnce() { return g_mostImages; }

// The descriptions new categories and albums are made from: plain values,
// guarded by a lock since a wizard fills them on one thread and the
// repository may read them on another.
#pragma once

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/ref_count.h"
#include "repos/repository.h"

namespace repos {

// Holds the texts and the authorisation method of a category to be made. The private destructor
// keeps other code from placing an object on the stack or deleting it directly, so its lifetime is
// left to the reference count.
class CategoryInfo final : public ICategoryInfo {
  KEL_COMPONENT_REFCOUNT(CategoryInfo)

 public:
  CategoryInfo();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetName(qvStringContainer* name) override;
  KEL_METHOD SetName(const qvStringContainer* name) override;
  KEL_METHOD GetBrief(qvStringContainer* brief) override;
  KEL_METHOD SetBrief(const qvStringContainer* brief) override;
  KEL_METHOD GetAuthorizeMethod(uint32* method) override;
  KEL_METHOD SetAuthorizeMethod(uint32 method) override;
  KEL_METHOD GetPassword(qvStringContainer* password) override;
  KEL_METHOD SetPassword(const qvStringContainer* password) override;
  KEL_METHOD GetPasswordHint(qvStringContainer* hint) override;
  KEL_METHOD SetPasswordHint(const qvStringContainer* hint) override;

 private:
  ~CategoryInfo();
  // Both helpers take the text field by reference, so one pair can serve the name, brief, password
  // and hint instead of repeating the same handling four times.
  qvresult GetText(const std::string& field, qvStringContainer* out);
  qvresult SetText(std::string& field, const qvStringContainer* in);

  KEL_Mutex* m_lock;
  std::string m_name, m_brief, m_password, m_hint;
  // A description whose method was never set reads as public.
  uint32 m_authorize = kAuthorizePublic;
};

// Unlike the category's description, this one also refers to other objects: the location and the
// cover are interface pointers, while the texts are plain strings.
class AlbumInfo final : public IAlbumInfo {
  KEL_COMPONENT_REFCOUNT(AlbumInfo)

 public:
  AlbumInfo();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetLocation(IPath** location) override;
  KEL_METHOD SetLocation(IPath* location) override;
  KEL_METHOD GetCategoryId(int64* id) override;
  KEL_METHOD SetCategoryId(int64 id) override;
  KEL_METHOD GetName(qvStringContainer* name) override;
  KEL_METHOD SetName(const qvStringContainer* name) override;
  KEL_METHOD GetBrief(qvStringContainer* brief) override;
  KEL_METHOD SetBrief(const qvStringContainer* brief) override;
  KEL_METHOD GetCover(image::IImage** cover) override;
  KEL_METHOD SetCover(image::IImage* cover) override;

 private:
  ~AlbumInfo();
  qvresult GetText(const std::string& field, qvStringContainer* out);
  qvresult SetText(std::string& field, const qvStringContainer* in);

  KEL_Mutex* m_lock;
  kelcore::InterfacePtr<IPath> m_location;
  // Starts at -1, so a description without a chosen category can be told from one with the ID 0.
  int64 m_categoryId = -1;
  std::string m_name, m_brief;
  kelcore::InterfacePtr<image::IImage> m_cover;
};

// The caller picks the interface with `iid` and receives it through `out`, so the concrete classes
// need not be named where descriptions are made.
qvresult __cdecl CategoryInfoConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl AlbumInfoConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace repos

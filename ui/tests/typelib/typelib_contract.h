// What the type library of ui.dll must hold: every type description in
// library order, with its ID and members. The tests compare the compiled
// library against these tables.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

// A kGetPut row stands for two accessor functions, a property get and a property put, which a type
// library describes separately under one DISPID. The other kinds stand for one function each. The
// numbering shows the difference: name in IResourceDispatch is kGetPut at 0x60030002, and the next
// member, brief, is at 0x60030004. The enumerators are unscoped, so the rows below can write them
// bare.
enum Access { kGet, kPut, kGetPut, kMethod };

// One row stands for one member name, not for one function. Rows fill the struct by position, so
// the field order must match the tables: {"Handle", kGetPut, 0x1} gives the name, the access and
// the DISPID. A read-only property that gains a setter keeps its single row and changes to
// kGetPut; where DISPIDs follow position, the members after it then move up by one.
struct MemberCase {
  // Automation looks names up without regard to case, and a type library keeps one spelling for
  // names that differ only in case. That fits password being lower case in INodeDispatch beside
  // Username, just as it is in ICategoryDispatch. Don't tidy the capitals in one row alone.
  const char* name;
  // IDispatch::Invoke takes the kind of access as a flag beside the DISPID, so the right number
  // with the wrong access is still a different contract. In IResourceDispatch, exists is a method
  // while dirty, the next member, is a read-only property.
  Access access;
  // Callers that were bound early keep this number, so changing it breaks them even if the name
  // still matches. Values from 0x60000000 up follow the automatic scheme: the interface's depth
  // below IUnknown goes in the upper word and the function's position among its own functions in
  // the lower. ICategoryDispatch is at depth 4, through IResourceDispatch, IBaseDispatch and
  // IDispatch, and eight accessor functions come before albumCount, which gives 0x60040008.
  DISPID dispid;
};

// base is null for an event dispinterface; every other interface is dual.
struct InterfaceCase {
  // This text links the tables: base in other rows, and defaultInterface and source in
  // CoclassCase, repeat it. A rename has to be made in all of them.
  const char* name;
  // Braced text in the form that IIDFromString parses. The hex letters are upper case, which
  // matters only if the IDs are compared as text. To COM this value is the interface's identity,
  // and the name is not.
  const char* iid;
  // Holds the direct parent only, so the full chain is found row by row: ICategoryDispatch,
  // IResourceDispatch, IBaseDispatch, IDispatch. A parent other than IDispatch has its own row
  // earlier in kInterfaces. IDispatch belongs to the standard automation library and has no row.
  const char* base;
  // Lists just what the interface itself declares. The name of an album is therefore found under
  // IResourceDispatch, and its Handle under IBaseDispatch. The order is not that of the DISPIDs:
  // in IRepositoryNavigatorView, Load at 0x65 stands before SelectionType at 0x15 and
  // CurrentCategoryId at 0xB.
  std::vector<MemberCase> members;
};

// Each number is written out because the values can have gaps: in NodeOperationStatusEnum,
// _NodeOperation_TooManyAttempts is 6 and the next entry, _NodeOperation_Error, is 99.
struct EnumValue {
  // The leading underscore is part of the name. The members of UIActionEnum have none, so it can't
  // be added or stripped by rule.
  const char* name;
  // Signed, because -1 occurs in two roles. In the node status enums it means unknown. In the
  // change flag enums it is the Total value, with all 32 bits set, so a mask test finds each flag
  // in it: -1 & 0x10000 is 0x10000. Values can also combine without -1: in AlbumPictureTypeEnum,
  // Shared 1 and Unshared 2 together make All 3.
  long value;
};

// A value has meaning only together with its enum. The four change flag enums agree on 0x100 for
// the name and 0x200 for the brief, but differ elsewhere: 0x20 is the authorize method of a
// category and the sort method of an album, while 0x10000 stands for a category's albums or an
// album's pictures.
struct EnumCase {
  const char* name;
  // Identifies the enum type as a whole; the constants in it have no IDs of their own.
  const char* guid;
  // Library order, which need not be numeric order: in CategoryChangeFlagsEnum,
  // _CategoryFlag_Brief at 0x200 comes before _CategoryFlag_AuthorizeMethod at 0x20. Sorting the
  // list would lose the order that the table records.
  std::vector<EnumValue> values;
};

// source is null when the class declares no default source interface.
struct CoclassCase {
  // In each row of kCoclasses this is the default interface's name without the leading I, as with
  // AlbumDispatch and IAlbumDispatch.
  const char* name;
  // A class ID, distinct from the IID of the default interface. Both are plain strings here, so
  // the compiler won't notice if one is pasted in place of the other.
  const char* clsid;
  // Must equal the name of a row in kInterfaces, where the IID and members are found. The reverse
  // doesn't hold: ISizeDispatch, the delta interfaces and the UI interfaces such as
  // IRepositoryViewUI have rows but are no class's default.
  const char* defaultInterface;
  // Names the dispinterface through which the object calls its clients, so the client implements
  // it and the class does not. Six of the classes have null here, so test the pointer before using
  // it as text.
  const char* source;
};

// In library order: the 19 enums, then these 32, then the 13 classes.
inline const std::vector<EnumCase> kEnums = {
    {"AuthorizeMethodEnum", "{AA3659FF-869D-4C1D-84FC-802DE5041E9B}", {{"_Authorize_Public", 0}, {"_Authorize_Password", 1}, {"_Authorize_Request", 2}, {"_Authorize_Private", 3}}},
    {"CategoryTypeEnum", "{89D86B83-E550-4D22-949D-796D11116986}", {{"_CategoryType_Main", 0}, {"_CategoryType_System", 1}, {"_CategoryType_User", 2}}},
    {"AlbumSortMethodEnum", "{BE8F59C5-E72A-44CC-8100-1561AB45E6CD}", {{"_AlbumSort_ByName", 0}, {"_AlbumSort_BySize", 1}, {"_AlbumSort_ByModificationTime", 2}}},
    {"AlbumSortDirectionEnum", "{455714E9-8439-41CF-8766-A01B5B1188DD}", {{"_AlbumSort_Ascending", 0}, {"_AlbumSort_Descending", 1}}},
    {"AlbumCoverTypeEnum", "{C7ED4199-3F9A-478F-A23D-587F1EBBAE26}", {{"_AlbumCover_Large", 0}, {"_AlbumCover_Medium", 1}, {"_AlbumCover_Small", 2}, {"_AlbumCover_Tiny", 3}}},
    {"AlbumPictureTypeEnum", "{E6A465F3-9B6A-4D7C-BEC6-9923222717AC}", {{"_AlbumPicture_Shared", 1}, {"_AlbumPicture_Unshared", 2}, {"_AlbumPicture_All", 3}}},
    {"PictureImageTypeEnum", "{22394607-07FD-4477-AE85-3E94CADADFAF}", {{"_PictureImage_Normal", 0}, {"_PictureImage_SmallNormal", 1}, {"_PictureImage_Thumbnail", 2}, {"_PictureImage_SmallThumbnail", 3}, {"_PictureImage_Full", 4}, {"_PictureImage_Original", 5}}},
    {"DeltaTypeEnum", "{3E8F73E5-E34D-46C0-9A7E-05122B6B0617}", {{"_DeltaType_Added", 0}, {"_DeltaType_Removed", 1}, {"_DeltaType_Changed", 2}}},
    {"ResourceChangeFlagsEnum", "{584913A7-DBE3-413F-8345-B3FA79B49ECD}", {{"_ResourceFlag_Name", 0x100}, {"_ResourceFlag_Brief", 0x200}, {"_ResourceFlag_Total", -1}}},
    {"CategoryChangeFlagsEnum", "{62BF445E-8021-4F5D-AA8C-D0CC7F13D31E}", {{"_CategoryFlag_Name", 0x100}, {"_CategoryFlag_Brief", 0x200}, {"_CategoryFlag_AuthorizeMethod", 0x20}, {"_CategoryFlag_Password", 0x40}, {"_CategoryFlag_PasswordHint", 0x80}, {"_CategoryFlag_Albums", 0x10000}, {"_CategoryFlag_Total", -1}}},
    {"AlbumChangeFlagsEnum", "{6719534B-3D0F-40D4-A822-341EDB5C9C6F}", {{"_AlbumFlag_Name", 0x100}, {"_AlbumFlag_Brief", 0x200}, {"_AlbumFlag_Category", 0x10}, {"_AlbumFlag_SortMethod", 0x20}, {"_AlbumFlag_SortDirection", 0x40}, {"_AlbumFlag_Pictures", 0x10000}, {"_AlbumFlag_Location", 0x20000}, {"_AlbumFlag_Cover", 0x40000}, {"_AlbumFlag_Synchronize", 0x80000}, {"_AlbumFlag_Total", -1}}},
    {"PictureChangeFlagsEnum", "{14A06A63-EAC8-413B-BB36-6FCCB64DBE4F}", {{"_PictureFlag_Name", 0x100}, {"_PictureFlag_Brief", 0x200}, {"_PictureFlag_Share", 0x10}, {"_PictureFlag_Location", 0x20000}, {"_PictureFlag_Image", 0x40000}, {"_PictureFlag_Total", -1}}},
    {"RepositorySelectionTypeEnum", "{9C6F7836-223F-4912-85EB-E39BECD1641D}", {{"_RepositorySelection_None", 0}, {"_RepositorySelection_Category", 1}, {"_RepositorySelection_Album", 2}}},
    {"RepositoryExpandStatusEnum", "{8C7D0A42-C240-4DC6-89B6-351A9FF1FB6D}", {{"_RepositoryExpand_CanExpandAll", 1}, {"_RepositoryExpand_CanCollapseAll", 2}}},
    {"UIActionEnum", "{08474A09-AF02-463C-B1C1-CE6942331BC9}", {{"UIAction_Open", 11}, {"UIAction_Synchronize", 21}, {"UIAction_ToolExpandAll", 101}, {"UIAction_ToolCollapseAll", 102}, {"UIAction_NewCategory", 201}, {"UIAction_NewAlbum", 202}, {"UIAction_DeleteItem", 203}, {"UIAction_ShowCategoryInfoView", 501}, {"UIAction_ShowAlbumInfoView", 502}, {"UIAction_ShowThumbnailView", 503}, {"UIAction_ShowPictureInfoView", 504}, {"UIAction_AuthorizeMethod", 1001}, {"UIAction_AlbumChangeCover", 2001}}},
    {"NodeOperationStatusEnum", "{800FFE72-745E-47C7-AC21-4AD0B2F878CA}", {{"_NodeOperation_Unknown", -1}, {"_NodeOperation_Success", 0}, {"_NodeOperation_NoConnection", 1}, {"_NodeOperation_BadVersion", 2}, {"_NodeOperation_BadParam", 3}, {"_NodeOperation_BadUser", 4}, {"_NodeOperation_BadPassword", 5}, {"_NodeOperation_TooManyAttempts", 6}, {"_NodeOperation_Error", 99}}},
    {"NodeStateEnum", "{13DCCB9D-B8F4-4BC7-A708-0BF160073E17}", {{"_NodeState_Offline", 0}, {"_NodeState_Online", 1}, {"_NodeState_SignIn", 2}, {"_NodeState_SignInStatus", 3}, {"_NodeState_CancelSignIn", 4}, {"_NodeState_SignOut", 5}, {"_NodeState_Reconnect", 6}, {"_NodeState_Cleanup", 7}}},
    {"NodeSignInStatusEnum", "{843717D8-DE49-45AF-80AA-416FCB1663D1}", {{"_NodeSignIn_Unknown", -1}, {"_NodeSignIn_Success", 0}, {"_NodeSignIn_Cancel", 1}, {"_NodeSignIn_NoConnection", 2}, {"_NodeSignIn_BadVersion", 3}, {"_NodeSignIn_BadUser", 4}, {"_NodeSignIn_BadSession", 5}, {"_NodeSignIn_NoProxy", 6}, {"_NodeSignIn_TooManyAttempts", 7}, {"_NodeSignIn_Error", 99}}},
    {"NodeOnlineStatusEnum", "{2C3B4C35-3D37-4567-A373-CB2794A1E802}", {{"_NodeOnline_Unknown", -1}, {"_NodeOnline_Low", 0}, {"_NodeOnline_High", 1}}},
};

// The 24 dual interfaces come first, then the eight event dispinterfaces, whose members are all
// methods. Position-based DISPIDs shift when a member is inserted ahead of them, while the small
// explicit ones stay put. The explicit ones are shared between related interfaces: the views use
// 0x2 for URL, 0x4 for Repository and 0x5 for RepositoryHost, and category in ICategoryInfoView
// has 0xC, like CurrentCategory in IRepositoryNavigatorView. Action is 0x1F6 in each event
// interface that has it. A new member should not take a number already used in its own interface
// or a base.
inline const std::vector<InterfaceCase> kInterfaces = {
    {"IBaseDispatch", "{05F65CB2-913B-464D-8E16-9226E2BA3507}", "IDispatch", {
        {"Handle", kGetPut, 0x1},
    }},
    {"IResourceDispatch", "{7051C158-5530-4449-BB17-F67FBA5C986B}", "IBaseDispatch", {
        {"id", kGet, 0x60030000},
        {"revision", kGet, 0x60030001},
        {"name", kGetPut, 0x60030002},
        {"brief", kGetPut, 0x60030004},
        {"shortBrief", kGet, 0x60030006},
        {"duplicate", kMethod, 0x60030007},
        {"exists", kMethod, 0x60030008},
        {"dirty", kGet, 0x60030009},
        {"update", kMethod, 0x6003000A},
        {"commit", kMethod, 0x6003000B},
    }},
    {"IRepositoryDispatch", "{B1CAFDFF-D71A-4597-8528-292E2C16D7AC}", "IBaseDispatch", {
        {"id", kGet, 0x60030000},
        {"version", kGet, 0x60030001},
        {"versionString", kGet, 0x60030002},
        {"mainCategory", kGet, 0x60030003},
        {"category", kGet, 0x60030004},
        {"album", kGet, 0x60030005},
        {"picture", kGet, 0x60030006},
        {"categoryCount", kGet, 0x60030007},
        {"categories", kGet, 0x60030008},
        {"albumCount", kGet, 0x60030009},
        {"albums", kGet, 0x6003000A},
    }},
    {"ICategoryDispatch", "{A3F41964-6ED4-452A-95B1-5712534D0BF6}", "IResourceDispatch", {
        {"type", kGet, 0x60040000},
        {"typeName", kGet, 0x60040001},
        {"authorizeMethod", kGetPut, 0x60040002},
        {"password", kGetPut, 0x60040004},
        {"passwordHint", kGetPut, 0x60040006},
        {"albumCount", kGet, 0x60040008},
        {"albums", kGet, 0x60040009},
    }},
    {"IAlbumDispatch", "{DA127F94-A350-4A54-A2F0-39D9DBB8630D}", "IResourceDispatch", {
        {"categoryId", kGetPut, 0x60040000},
        {"category", kGetPut, 0x60040002},
        {"location", kGet, 0x60040004},
        {"locationValid", kGet, 0x60040005},
        {"createTime", kGet, 0x60040006},
        {"modifiedTime", kGet, 0x60040007},
        {"sortMethod", kGetPut, 0x60040008},
        {"sortDirection", kGetPut, 0x6004000A},
        {"hasCover", kGet, 0x6004000C},
        {"pictureCount", kGet, 0x6004000D},
        {"sharedPictureCount", kGet, 0x6004000E},
        {"unsharedPictureCount", kGet, 0x6004000F},
    }},
    {"IPictureDispatch", "{9DEE548D-8305-49D1-BC64-2EB87B086461}", "IResourceDispatch", {
        {"albumId", kGet, 0x60040000},
        {"album", kGet, 0x60040001},
        {"location", kGet, 0x60040002},
        {"share", kGetPut, 0x60040003},
        {"fileName", kGet, 0x60040005},
        {"fileSize", kGet, 0x60040006},
        {"fileModifiedTime", kGet, 0x60040007},
        {"imageFormat", kGet, 0x60040008},
        {"imageWidth", kGet, 0x60040009},
        {"imageHeight", kGet, 0x6004000A},
        {"isImageCached", kMethod, 0x6004000B},
        {"getImageSize", kMethod, 0x6004000C},
        {"getCustomImageSize", kMethod, 0x6004000D},
        {"getCustomImageSize2", kMethod, 0x6004000E},
    }},
    {"ISizeDispatch", "{047D3F1A-6AAC-4F1E-98A7-E3298F87CD63}", "IDispatch", {
        {"width", kGet, 0x60020000},
        {"height", kGet, 0x60020001},
    }},
    {"IResourceDeltaDispatch", "{17450C5F-13A7-402A-90AE-EA5305161DB5}", "IDispatch", {
        {"resourceId", kGet, 0x60020000},
        {"type", kGet, 0x60020001},
        {"changeFlags", kGet, 0x60020002},
        {"totalChanged", kGet, 0x60020003},
        {"nameChanged", kGet, 0x60020004},
        {"briefChanged", kGet, 0x60020005},
    }},
    {"IRepositoryDeltaDispatch", "{DD477F55-616A-4C64-BBFF-DAC9FA40E980}", "IDispatch", {
        {"categoryDelta", kGet, 0x60020000},
        {"albumDelta", kGet, 0x60020001},
        {"pictureDelta", kGet, 0x60020002},
        {"categoryDeltas", kGet, 0x60020003},
        {"addedCategoryDeltas", kGet, 0x60020004},
        {"removedCategoryDeltas", kGet, 0x60020005},
        {"changedCategoryDeltas", kGet, 0x60020006},
        {"albumDeltas", kGet, 0x60020007},
        {"addedAlbumDeltas", kGet, 0x60020008},
        {"removedAlbumDeltas", kGet, 0x60020009},
        {"changedAlbumDeltas", kGet, 0x6002000A},
    }},
    {"ICategoryDeltaDispatch", "{CA7EF4CF-A4FC-41E0-8012-2889AAF32D98}", "IResourceDeltaDispatch", {
        {"categoryId", kGet, 0x60030000},
        {"albumsChanged", kGet, 0x60030001},
        {"authorizeMethodChanged", kGet, 0x60030002},
        {"passwordChanged", kGet, 0x60030003},
        {"passwordHintChanged", kGet, 0x60030004},
    }},
    {"IAlbumDeltaDispatch", "{B05923CB-DED9-4411-8C79-1D7C88E52255}", "IResourceDeltaDispatch", {
        {"albumId", kGet, 0x60030000},
        {"categoryChanged", kGet, 0x60030001},
        {"picturesChanged", kGet, 0x60030002},
        {"sortMethodChanged", kGet, 0x60030003},
        {"sortDirectionChanged", kGet, 0x60030004},
        {"locationChanged", kGet, 0x60030005},
        {"coverChanged", kGet, 0x60030006},
        {"synchronized", kGet, 0x60030007},
        {"pictureDeltas", kGet, 0x60030008},
        {"addedPictureDeltas", kGet, 0x60030009},
        {"removedPictureDeltas", kGet, 0x6003000A},
        {"changedPictureDeltas", kGet, 0x6003000B},
    }},
    {"IPictureDeltaDispatch", "{BC2E82B5-EC73-4100-950E-5221884E0982}", "IResourceDeltaDispatch", {
        {"pictureId", kGet, 0x60030000},
        {"shareChanged", kGet, 0x60030001},
        {"locationChanged", kGet, 0x60030002},
        {"imageChanged", kGet, 0x60030003},
    }},
    {"IRepositoryView", "{5EC9513B-BBCE-45C5-9C9D-65E70FA6FAED}", "IDispatch", {
        {"URL", kGetPut, 0x2},
        {"ExternalDispatch", kGetPut, 0x3},
        {"Repository", kGetPut, 0x4},
        {"RepositoryHost", kGetPut, 0x5},
        {"Document", kGet, 0x6},
        {"Script", kGet, 0x7},
        {"Load", kMethod, 0x65},
    }},
    {"IRepositoryViewUI", "{ED590C73-4C29-4937-9BA7-9532A85EB7C7}", "IDispatch", {
        {"Repository", kGet, 0x10001},
        {"RepositoryHost", kGet, 0x10002},
        {"onRepositoryChange", kGetPut, 0x10003},
        {"notifyAction", kMethod, 0x10004},
        {"getAlbumCoverUrl", kMethod, 0x10005},
        {"getCustomAlbumCoverUrl", kMethod, 0x10006},
        {"getLargeAlbumCoverUrl", kMethod, 0x10007},
        {"getMediumAlbumCoverUrl", kMethod, 0x10008},
        {"getSmallAlbumCoverUrl", kMethod, 0x10009},
        {"getTinyAlbumCoverUrl", kMethod, 0x1000A},
        {"getPictureImageUrl", kMethod, 0x1000B},
        {"getCustomPictureImageUrl", kMethod, 0x1000C},
        {"getCustomPictureImageUrl2", kMethod, 0x1000D},
        {"getNormalPictureImageUrl", kMethod, 0x1000E},
        {"getSmallNormalPictureImageUrl", kMethod, 0x1000F},
        {"getThumbnailPictureImageUrl", kMethod, 0x10010},
        {"getSmallThumbnailPictureImageUrl", kMethod, 0x10011},
        {"getFullPictureImageUrl", kMethod, 0x10012},
        {"getOriginalPictureImageUrl", kMethod, 0x10013},
    }},
    {"IRepositoryNavigatorView", "{930C1EBB-AC4B-4ECC-9930-A3B0DDF71674}", "IDispatch", {
        {"URL", kGetPut, 0x2},
        {"Repository", kGetPut, 0x4},
        {"RepositoryHost", kGetPut, 0x5},
        {"Load", kMethod, 0x65},
        {"SelectionType", kGet, 0x15},
        {"CurrentCategoryId", kGet, 0xB},
        {"CurrentCategory", kGet, 0xC},
        {"CurrentAlbumId", kGet, 0xD},
        {"CurrentAlbum", kGet, 0xE},
        {"SelectCategory", kMethod, 0x6F},
        {"SelectAlbum", kMethod, 0x70},
        {"Rename", kMethod, 0x66},
        {"ExpandStatus", kGet, 0x79},
        {"IsCategoryExpanded", kMethod, 0x7A},
        {"ExpandCategory", kMethod, 0x7B},
        {"ExpandAllCategories", kMethod, 0x7C},
    }},
    {"IRepositoryNavigatorViewUI", "{F3FA13CB-07E4-4E30-A873-508B1665F6C8}", "IDispatch", {
        {"notifySelChange", kMethod, 0x1},
        {"notifyExpandStatus", kMethod, 0x2},
    }},
    {"IRepositoryNavigatorTool", "{9A678DD4-68F5-45F1-8F27-F91404579A93}", "IDispatch", {
        {"URL", kGetPut, 0x2},
        {"ToolHeight", kGet, 0x1F},
    }},
    {"IRepositoryNavigatorToolUI", "{24368110-857B-4AC3-AAED-0F7430F35E93}", "IDispatch", {
        {"setToolHeight", kMethod, 0x1},
    }},
    {"ICategoryInfoView", "{69A8FAA8-B94E-4309-A408-35B2F26CE290}", "IDispatch", {
        {"URL", kGetPut, 0x2},
        {"Repository", kGetPut, 0x4},
        {"RepositoryHost", kGetPut, 0x5},
        {"category", kGetPut, 0xC},
    }},
    {"IAlbumInfoView", "{73BCEC0F-109E-4AF9-ADBF-D2728AF0939B}", "IDispatch", {
        {"URL", kGetPut, 0x2},
        {"Repository", kGetPut, 0x4},
        {"RepositoryHost", kGetPut, 0x5},
        {"album", kGetPut, 0xE},
    }},
    {"IPictureInfoView", "{C5BA4A85-F8A7-49D8-AB91-2A945BE92B6F}", "IDispatch", {
        {"URL", kGetPut, 0x2},
        {"Repository", kGetPut, 0x4},
        {"RepositoryHost", kGetPut, 0x5},
        {"AlbumPictureType", kGetPut, 0x11},
        {"picture", kGetPut, 0x10},
    }},
    {"INodeDispatch", "{12EDD7FD-D37D-4530-8710-4C4374E9068E}", "IDispatch", {
        {"Username", kGetPut, 0x60020000},
        {"password", kGetPut, 0x60020002},
        {"LocalAddress", kGetPut, 0x60020004},
        {"LocalPort", kGetPut, 0x60020006},
        {"RemoteAddress", kGetPut, 0x60020008},
        {"RemotePort", kGetPut, 0x6002000A},
        {"LocalConnectionAddress", kGetPut, 0x6002000C},
        {"LocalConnectionPort", kGetPut, 0x6002000E},
        {"LocalConnectionHost", kGet, 0x60020010},
        {"Repository", kGetPut, 0x60020011},
        {"AutoReconnect", kGetPut, 0x60020013},
        {"Startup", kMethod, 0x60020015},
        {"Shutdown", kMethod, 0x60020016},
        {"IsSigningUp", kGet, 0x60020017},
        {"SignUpStatus", kGet, 0x60020018},
        {"IsCheckingAccount", kGet, 0x60020019},
        {"AccountCheckStatus", kGet, 0x6002001A},
        {"IsChangingPassword", kGet, 0x6002001B},
        {"ChangePasswordStatus", kGet, 0x6002001C},
        {"State", kGet, 0x6002001D},
        {"SignInStatus", kGet, 0x6002001E},
        {"OnlineStatus", kGet, 0x6002001F},
        {"ReconnectCount", kGet, 0x60020020},
        {"SignUp", kMethod, 0x60020021},
        {"CheckAccount", kMethod, 0x60020022},
        {"ChangePassword", kMethod, 0x60020023},
        {"WaitForSignUpStatus", kMethod, 0x60020024},
        {"WaitForAccountCheckStatus", kMethod, 0x60020025},
        {"WaitForChangePasswordStatus", kMethod, 0x60020026},
        {"ValidateSignIn", kMethod, 0x60020027},
        {"SignIn", kMethod, 0x60020028},
        {"SilentSignIn", kMethod, 0x60020029},
        {"CancelSignIn", kMethod, 0x6002002A},
        {"SignOut", kMethod, 0x6002002B},
        {"Cleanup", kMethod, 0x6002002C},
    }},
    {"INodeAccountInfoDispatch", "{4F3D7FCB-260F-4574-A76C-6BA3A06CC3AF}", "IDispatch", {
        {"Username", kGetPut, 0x60020000},
        {"password", kGetPut, 0x60020002},
        {"EmailAddress", kGetPut, 0x60020004},
        {"FullName", kGetPut, 0x60020006},
        {"CountryCode", kGetPut, 0x60020008},
        {"Gender", kGetPut, 0x6002000A},
        {"Birthday", kGetPut, 0x6002000C},
    }},
    {"INodeAccountCheckInfoDispatch", "{E76B26B3-84FA-4851-8FAD-A89EFC194D3F}", "IDispatch", {
        {"Username", kGetPut, 0x60020000},
    }},
    {"_IRepositoryDispatchEvents", "{4DA86275-6CBE-4D9C-AE99-9438B7699F7F}", nullptr, {
        {"RepositoryChange", kMethod, 0x1F5},
    }},
    {"_IRepositoryViewEvents", "{BF51D3BA-31E9-4492-B671-9BE4E0F74260}", nullptr, {
        {"Action", kMethod, 0x1F6},
        {"ContextMenu", kMethod, 0x1F7},
    }},
    {"_IRepositoryNavigatorViewEvents", "{1EE6A71D-EAF6-4B05-A4EE-1D3819F86877}", nullptr, {
        {"Action", kMethod, 0x1F6},
        {"ContextMenu", kMethod, 0x1F7},
        {"SelChange", kMethod, 0x1F8},
    }},
    {"_IRepositoryNavigatorToolEvents", "{866E369E-D70B-4577-8689-A8F339BF7565}", nullptr, {
        {"Action", kMethod, 0x1F6},
        {"ToolHeightChange", kMethod, 0x1F9},
    }},
    {"_ICategoryInfoViewEvents", "{4DE350B1-11D7-48E6-8A26-391D0EA5BB79}", nullptr, {
        {"Action", kMethod, 0x1F6},
    }},
    {"_IAlbumInfoViewEvents", "{7F0EA064-F77F-4284-8507-2AA70D4C72CB}", nullptr, {
        {"Action", kMethod, 0x1F6},
    }},
    {"_IPictureInfoViewEvents", "{02CE366A-161D-460B-B86F-1C5D49EC9BD2}", nullptr, {
        {"Action", kMethod, 0x1F6},
        {"ContextMenu", kMethod, 0x1F7},
    }},
    {"_INodeDispatchEvents", "{74F0C293-99EF-4F4F-BFD9-4C03AD77B085}", nullptr, {
        {"SignUpStatus", kMethod, 0x3E9},
        {"AccountCheckStatus", kMethod, 0x3EA},
        {"ChangePasswordStatus", kMethod, 0x3EB},
        {"StateChange", kMethod, 0x3ED},
    }},
};

// Each row leads to kInterfaces by name: RepositoryNavigatorView takes calls through
// IRepositoryNavigatorView and raises the events of _IRepositoryNavigatorViewEvents, where
// SelChange is 0x1F8. The six view and tool classes and NodeDispatch declare a source; the other
// six do not. An event interface in the library need not belong to a class:
// _IRepositoryDispatchEvents has a row above, while RepositoryDispatch has a null source. A new
// class needs its default interface, and its source if it has one, in kInterfaces too, and the
// counts in the comment above kEnums must follow.
inline const std::vector<CoclassCase> kCoclasses = {
    {"RepositoryDispatch", "{DE9B134C-51AC-4CBC-901F-238FF02D93E5}", "IRepositoryDispatch", nullptr},
    {"CategoryDispatch", "{A5A408F7-DCD1-40BA-98ED-5575393662C6}", "ICategoryDispatch", nullptr},
    {"AlbumDispatch", "{362DA25E-5BD7-4C72-8F18-1D3D69FA5990}", "IAlbumDispatch", nullptr},
    {"PictureDispatch", "{E3CA76F5-2058-4074-968D-B074DBA32235}", "IPictureDispatch", nullptr},
    {"RepositoryView", "{6047C9F3-1E79-464F-A7D8-4CAEC86C5AE4}", "IRepositoryView", "_IRepositoryViewEvents"},
    {"RepositoryNavigatorView", "{81F9C910-6180-4841-BFD4-DA49CD37C892}", "IRepositoryNavigatorView", "_IRepositoryNavigatorViewEvents"},
    {"RepositoryNavigatorTool", "{AEEE31CC-9B67-441A-9F28-3EB55B4E49BA}", "IRepositoryNavigatorTool", "_IRepositoryNavigatorToolEvents"},
    {"CategoryInfoView", "{697C04C6-6E4F-4423-9CCB-C9DD28F609B2}", "ICategoryInfoView", "_ICategoryInfoViewEvents"},
    {"AlbumInfoView", "{F8BFFC80-AEEF-417C-AF90-F84361E2A3E8}", "IAlbumInfoView", "_IAlbumInfoViewEvents"},
    {"PictureInfoView", "{35C20A24-62C9-4D06-81C4-51D67B7B34DD}", "IPictureInfoView", "_IPictureInfoViewEvents"},
    {"NodeDispatch", "{459260D3-8B35-41BB-BF8B-578CCC7E9A1F}", "INodeDispatch", "_INodeDispatchEvents"},
    {"NodeAccountInfoDispatch", "{F5452F3A-5DB1-4F30-AF81-EC4AEA3D07B7}", "INodeAccountInfoDispatch", nullptr},
    {"NodeAccountCheckInfoDispatch", "{534A22C2-E998-429E-9A67-683461FA3451}", "INodeAccountCheckInfoDispatch", nullptr},
};

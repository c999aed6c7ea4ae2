// Paths: parsing into device, flags and segments, folding, printing, the
// operations that make new paths, equality and hash, the path service, and
// the refusals (negative indexes, a second initialisation).
#include <string>
#include <vector>

#include "kelaux/path.h"
#include "kelhelpers/strings.h"
#include "module_support.h"

namespace {

// Wraps the path interfaces in helpers that check the result code and return plain C++ values. The
// helpers take raw pointers, and tests often pass Get() of a temporary; that works because the
// temporary lives until the end of the full expression.
class PathTest : public AuxModuleTest {
 protected:
  static kelcore::InterfacePtr<IPathService> Service() {
    const qvID cid = KEL_PATH_SERVICE_CID;
    return Create<IPathService>(cid);
  }

  static kelcore::InterfacePtr<IPath> Parse(const char* text) {
    KEL::LocalString source(text);
    kelcore::InterfacePtr<IPath> path;
    // The temporary service is released when this statement ends, so the path has to stand without
    // it.
    EXPECT_EQ(Service()->CreateFromString(source.Ptr(), path.Receive()), KEL_OK) << text;
    return path;
  }

  static std::string Str(IPath* path) {
    // The text is copied into a std::string because the container is released when the helper
    // returns.
    KEL::LocalString out;
    EXPECT_EQ(path->GetString(out.Ptr()), KEL_OK);
    return Text(out.Get());
  }
  static std::string Native(IPath* path) {
    KEL::LocalString out;
    EXPECT_EQ(path->GetNativeString(out.Ptr()), KEL_OK);
    return Text(out.Get());
  }
  static std::string Device(IPath* path) {
    KEL::LocalString out;
    EXPECT_EQ(path->GetDevice(out.Ptr()), KEL_OK);
    return Text(out.Get());
  }
  static std::vector<std::string> Segments(IPath* path) {
    // Starting at -1 means an unwritten count yields an empty list and not a loop over a random
    // number.
    int32 count = -1;
    EXPECT_EQ(path->GetSegmentCount(&count), KEL_OK);
    std::vector<std::string> segments;
    for (int32 i = 0; i < count; ++i) {
      KEL::LocalString segment;
      EXPECT_EQ(path->GetSegment(i, segment.Ptr()), KEL_OK);
      segments.push_back(Text(segment.Get()));
    }
    return segments;
  }
  // "a" absolute, "u" UNC, "t" trailing slash.
  static std::string Flags(IPath* path) {
    // Letters are added in the fixed order a, u, t, so an absolute path with a trailing slash
    // gives "at" and an absolute UNC path gives "au".
    int32 absolute = -1, unc = -1, trailing = -1;
    EXPECT_EQ(path->IsAbsolute(&absolute), KEL_OK);
    EXPECT_EQ(path->IsUNC(&unc), KEL_OK);
    EXPECT_EQ(path->HasTrailingSlash(&trailing), KEL_OK);
    return std::string(absolute ? "a" : "") + (unc ? "u" : "") + (trailing ? "t" : "");
  }
  // Takes the query as a member pointer, so IsEmpty, IsRoot and IsUNC share one check. The pointer
  // type must name __stdcall to match the interface methods.
  static bool Is(qvresult (__stdcall IPath::*query)(int32*), IPath* path) {
    int32 value = -1;
    EXPECT_EQ((path->*query)(&value), KEL_OK);
    return value != 0;
  }
  static bool Equal(IPath* a, IPath* b) {
    int32 value = -1;
    EXPECT_EQ(a->Equals(b, &value), KEL_OK);
    return value != 0;
  }
  static uint32 Hash(IPath* path) {
    uint32 hash = 0;
    EXPECT_EQ(path->GetHash(&hash), KEL_OK);
    return hash;
  }
  static kelcore::InterfacePtr<IPath> AppendText(IPath* path, const char* text) {
    KEL::LocalString segment(text);
    kelcore::InterfacePtr<IPath> result;
    EXPECT_EQ(path->AppendText(segment.Ptr(), result.Receive()), KEL_OK);
    return result;
  }
  static kelcore::InterfacePtr<IPath> Append(IPath* path, IPath* other) {
    kelcore::InterfacePtr<IPath> result;
    EXPECT_EQ(path->Append(other, result.Receive()), KEL_OK);
    return result;
  }
  // For operations without an argument. The result may be the very object passed in, which tests
  // detect by comparing pointers.
  static kelcore::InterfacePtr<IPath> Op(IPath* path, qvresult (__stdcall IPath::*op)(IPath**)) {
    kelcore::InterfacePtr<IPath> result;
    EXPECT_EQ((path->*op)(result.Receive()), KEL_OK);
    return result;
  }
  // The same for operations that take a segment count.
  static kelcore::InterfacePtr<IPath> CountOp(IPath* path, qvresult (__stdcall IPath::*op)(int32, IPath**),
                                              int32 count) {
    kelcore::InterfacePtr<IPath> result;
    EXPECT_EQ((path->*op)(count, result.Receive()), KEL_OK);
    return result;
  }
};

using Strings = std::vector<std::string>;

// One row: the input text, then what each getter has to return for it. Flags are written as
// PathTest::Flags spells them.
struct ParseCase {
  const char* text;
  const char* device;
  Strings segments;
  const char* flags;
  const char* string;  // GetString
};

// Both kinds of slash separate segments, and repeated separators count as one. "C:\photos\\2006\"
// therefore becomes device "C:", segments "photos" and "2006", absolute and with a trailing slash,
// printed as "C:/photos/2006/".
TEST_F(PathTest, ParsesDeviceFlagsAndSegments) {
  // Folding drops "." and lets ".." cancel the segment before it. In "a/../../b" the first ".."
  // removes "a"; the second finds nothing and stays because the path is relative, giving "../b".
  // An absolute path drops such a "..", so "/.." is "/". A leading "." stays in a relative path,
  // as in "./x". In "/ab:x/y" the first slash belongs to the device and none follows the colon, so
  // the path is relative.
  const ParseCase cases[] = {
      {"C:\\photos\\\\2006\\", "C:", {"photos", "2006"}, "at", "C:/photos/2006/"},
      {"//server/share", "", {"server", "share"}, "au", "//server/share"},
      {"///x", "", {"x"}, "au", "//x"},
      {"a//b/", "", {"a", "b"}, "t", "a/b/"},
      {"", "", {}, "", ""},
      {"/", "", {}, "a", "/"},
      {"//", "", {}, "au", "//"},
      {"x", "", {"x"}, "", "x"},
      {"C:", "C:", {}, "", "C:"},
      {"C:/", "C:", {}, "a", "C:/"},
      // Folding.
      {"a/./b/../c", "", {"a", "c"}, "", "a/c"},
      {"./x", "", {".", "x"}, "", "./x"},
      {"/./x", "", {"x"}, "a", "/x"},
      {"/..", "", {}, "a", "/"},
      {"../..", "", {"..", ".."}, "", "../.."},
      {"a/../../b", "", {"..", "b"}, "", "../b"},
      {"/a/../", "", {}, "a", "/"},  // nothing left: no trailing slash either
      // The device is the text before the first ':', after one leading '/'.
      {"/C:", "C:", {}, "", "C:"},
      {"/C:/x", "C:", {"x"}, "a", "C:/x"},
      {"/ab:x/y", "ab:", {"x", "y"}, "", "ab:x/y"},
      {"D:a:b", "D:", {"a:b"}, "", "D:a:b"},
      // A '/' before the first ':' means the text has no device.
      {"a/b:c", "", {"a", "b:c"}, "", "a/b:c"},
      {"//srv:x/y", "", {"srv:x", "y"}, "au", "//srv:x/y"},
      {"/a/C:/b", "", {"a", "C:", "b"}, "a", "/a/C:/b"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    kelcore::InterfacePtr<IPath> path = Parse(c.text);
    // Ends the whole test if a row fails to parse, since the checks below call through the
    // pointer.
    ASSERT_TRUE(path);
    EXPECT_EQ(Device(path.Get()), c.device);
    EXPECT_EQ(Segments(path.Get()), c.segments);
    EXPECT_EQ(Flags(path.Get()), c.flags);
    EXPECT_EQ(Str(path.Get()), c.string);
  }
}

// The native form differs from GetString only in its separator; doubled input separators are
// already gone, as the first case shows.
TEST_F(PathTest, PrintsWithEitherSeparator) {
  EXPECT_EQ(Native(Parse("C:\\photos\\\\2006\\").Get()), "C:\\photos\\2006\\");
  EXPECT_EQ(Native(Parse("//server/share").Get()), "\\\\server\\share");
  EXPECT_EQ(Native(Parse("a/b").Get()), "a\\b");
}

TEST_F(PathTest, UncOnlyWithoutDevice) {
  kelcore::InterfacePtr<IPath> withDevice = Parse("C://x");
  // The double slash after the device is kept in print although IsUNC answers no, so printed text
  // alone doesn't tell whether a path is UNC.
  EXPECT_EQ(Str(withDevice.Get()), "C://x");
  EXPECT_FALSE(Is(&IPath::IsUNC, withDevice.Get()));

  kelcore::InterfacePtr<IPath> relative = Parse("/a");
  kelcore::InterfacePtr<IPath> unc;
  // Setting UNC adds the second leading slash, "/a" to "//a", and clearing it below takes one away
  // again.
  ASSERT_EQ(relative->SetUNC(1, unc.Receive()), KEL_OK);
  EXPECT_EQ(Str(unc.Get()), "//a");
  kelcore::InterfacePtr<IPath> same;
  ASSERT_EQ(unc->SetUNC(1, same.Receive()), KEL_OK);
  // Asking for the state a path already has returns the same object and not a copy. Several tests
  // below rely on this rule, comparing pointers instead of text.
  EXPECT_EQ(same.Get(), unc.Get());
  kelcore::InterfacePtr<IPath> back;
  ASSERT_EQ(unc->SetUNC(0, back.Receive()), KEL_OK);
  EXPECT_EQ(Str(back.Get()), "/a");

  // Setting UNC drops the device.
  kelcore::InterfacePtr<IPath> fromDevice;
  ASSERT_EQ(Parse("C:/a")->SetUNC(1, fromDevice.Receive()), KEL_OK);
  EXPECT_EQ(Str(fromDevice.Get()), "//a");
}

TEST_F(PathTest, EqualityAndHashIgnoreOnlyTheTrailingSlash) {
  kelcore::InterfacePtr<IPath> plain = Parse("/a/b");
  kelcore::InterfacePtr<IPath> trailing = Parse("/a/b/");
  EXPECT_TRUE(Equal(plain.Get(), trailing.Get()));
  EXPECT_EQ(Hash(plain.Get()), Hash(trailing.Get()));
  EXPECT_TRUE(Equal(plain.Get(), plain.Get()));
  // A null partner is an ordinary unequal answer, not an error: the helper still expects KEL_OK.
  EXPECT_FALSE(Equal(plain.Get(), nullptr));

  // The texts differ from "/a/b" in the last segment, absoluteness, UNC, device, a missing
  // segment, an extra segment and the order, so a comparison that skips one of these fails here.
  const char* different[] = {"/a/c", "a/b", "//a/b", "C:/a/b", "/a", "/a/b/c", "/b/a"};
  for (const char* text : different) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Equal(plain.Get(), Parse(text).Get()));
  }
  EXPECT_FALSE(Equal(Parse("C:/a").Get(), Parse("D:/a").Get()));

  // 17, then hash("a") + 17 * 37 = 0x61 + 629 = 726; flags word 726 << 3 | absolute.
  EXPECT_EQ(Hash(Parse("/a").Get()), (726u << 3) | 1u);
  // With no segments the seed 17 stays as it is and no flag bit is set, so the value is 17 * 8 =
  // 136. For "/a" above it is 726 * 8 + 1 = 5809.
  EXPECT_EQ(Hash(Parse("").Get()), 17u << 3);
}

// Neither "/" nor "//" has segments, yet they fall on opposite sides: "/" is root and not empty,
// "//" is empty and not root.
TEST_F(PathTest, EmptyAndRoot) {
  kelcore::InterfacePtr<IPath> empty = Parse("");
  EXPECT_TRUE(Is(&IPath::IsEmpty, empty.Get()));
  EXPECT_FALSE(Is(&IPath::IsRoot, empty.Get()));

  kelcore::InterfacePtr<IPath> slash = Parse("/");
  EXPECT_FALSE(Is(&IPath::IsEmpty, slash.Get()));
  EXPECT_TRUE(Is(&IPath::IsRoot, slash.Get()));

  kelcore::InterfacePtr<IPath> unc = Parse("//");
  EXPECT_TRUE(Is(&IPath::IsEmpty, unc.Get()));
  EXPECT_FALSE(Is(&IPath::IsRoot, unc.Get()));

  kelcore::InterfacePtr<IPath> a = Parse("a");
  EXPECT_FALSE(Is(&IPath::IsEmpty, a.Get()));
  EXPECT_FALSE(Is(&IPath::IsRoot, a.Get()));

  kelcore::InterfacePtr<IPath> root;
  ASSERT_EQ(Service()->GetRoot(root.Receive()), KEL_OK);
  kelcore::InterfacePtr<IPath> again;
  ASSERT_EQ(Service()->GetRoot(again.Receive()), KEL_OK);
  // The service hands out one shared root, so two requests give the same pointer.
  EXPECT_EQ(root.Get(), again.Get());
  EXPECT_TRUE(Is(&IPath::IsRoot, root.Get()));
  EXPECT_EQ(Str(root.Get()), "/");
}

TEST_F(PathTest, Extensions) {
  kelcore::InterfacePtr<IPath> picture = Parse("/a/pic.old.jpg");
  KEL::LocalString extension;
  ASSERT_EQ(picture->GetExtension(extension.Ptr()), KEL_OK);
  // The extension is what follows the last dot of the last segment: "pic.old.jpg" gives "jpg", and
  // removing it leaves "pic.old".
  EXPECT_EQ(Text(extension.Get()), "jpg");
  EXPECT_EQ(Str(Op(picture.Get(), &IPath::RemoveExtension).Get()), "/a/pic.old");

  KEL::LocalString bak("bak");
  kelcore::InterfacePtr<IPath> added;
  ASSERT_EQ(picture->AddExtension(bak.Ptr(), added.Receive()), KEL_OK);
  // Adding an extension appends to the name and does not replace the one already there.
  EXPECT_EQ(Str(added.Get()), "/a/pic.old.jpg.bak");

  // A folder (trailing slash) has no extension and takes none.
  kelcore::InterfacePtr<IPath> folder = Parse("/a/b.c/");
  // Holds "x" beforehand so that the empty text below shows the call has overwritten it.
  KEL::LocalString none("x");
  ASSERT_EQ(folder->GetExtension(none.Ptr()), KEL_OK);
  EXPECT_EQ(Text(none.Get()), "");
  kelcore::InterfacePtr<IPath> same;
  ASSERT_EQ(folder->AddExtension(bak.Ptr(), same.Receive()), KEL_OK);
  EXPECT_EQ(same.Get(), folder.Get());

  kelcore::InterfacePtr<IPath> plain = Parse("/a/readme");
  // Without a dot there is nothing to remove, so the same object comes back.
  EXPECT_EQ(Op(plain.Get(), &IPath::RemoveExtension).Get(), plain.Get());
}

TEST_F(PathTest, TrailingSlashAndAbsoluteness) {
  EXPECT_EQ(Str(Op(Parse("/a").Get(), &IPath::AddTrailingSlash).Get()), "/a/");
  // A path without segments has no place for a trailing slash other than the leading one, so ""
  // becomes "/" and "C:" becomes "C:/", which are absolute.
  EXPECT_EQ(Str(Op(Parse("").Get(), &IPath::AddTrailingSlash).Get()), "/");
  EXPECT_EQ(Str(Op(Parse("C:").Get(), &IPath::AddTrailingSlash).Get()), "C:/");
  kelcore::InterfacePtr<IPath> slash = Parse("/");
  // A root already ends in its slash and is returned unchanged.
  EXPECT_EQ(Op(slash.Get(), &IPath::AddTrailingSlash).Get(), slash.Get());
  EXPECT_EQ(Str(Op(Parse("//s/x/").Get(), &IPath::RemoveTrailingSlash).Get()), "//s/x");
  kelcore::InterfacePtr<IPath> noSlash = Parse("a");
  EXPECT_EQ(Op(noSlash.Get(), &IPath::RemoveTrailingSlash).Get(), noSlash.Get());

  EXPECT_EQ(Str(Op(Parse("a/b").Get(), &IPath::MakeAbsolute).Get()), "/a/b");
  // Making a path absolute folds it again: a leading ".." or "." means nothing at the root and is
  // dropped.
  EXPECT_EQ(Str(Op(Parse("../a").Get(), &IPath::MakeAbsolute).Get()), "/a");
  EXPECT_EQ(Str(Op(Parse("./a").Get(), &IPath::MakeAbsolute).Get()), "/a");
  // Both leading slashes go, so the UNC mark is lost along with absoluteness, while the trailing
  // slash stays.
  EXPECT_EQ(Str(Op(Parse("//s/a/").Get(), &IPath::MakeRelative).Get()), "s/a/");
  kelcore::InterfacePtr<IPath> relative = Parse("a");
  EXPECT_EQ(Op(relative.Get(), &IPath::MakeRelative).Get(), relative.Get());
}

TEST_F(PathTest, AppendingTexts) {
  kelcore::InterfacePtr<IPath> ab = Parse("/a/b");
  // The text ".." is folded and not stored, so it takes away the last segment "b".
  EXPECT_EQ(Str(AppendText(ab.Get(), "..").Get()), "/a");
  EXPECT_EQ(Str(AppendText(ab.Get(), "c").Get()), "/a/b/c");
  // The trailing slash of the result comes from the appended text, so the one on "/a/" is lost
  // here, while "c\d/" below brings its own.
  EXPECT_EQ(Str(AppendText(Parse("/a/").Get(), "c").Get()), "/a/c");
  // An empty text and "." add nothing, so the same object is returned.
  EXPECT_EQ(AppendText(ab.Get(), "").Get(), ab.Get());
  EXPECT_EQ(AppendText(ab.Get(), ".").Get(), ab.Get());
  // A text with a separator or a colon is parsed first; its device is read
  // as a device, and the appended path keeps this one's.
  EXPECT_EQ(Str(AppendText(ab.Get(), "c\\d/").Get()), "/a/b/c/d/");
  EXPECT_EQ(Str(AppendText(ab.Get(), "D:c").Get()), "/a/b/c");
  // "x/../../y" folds to "../y" by itself; its ".." then cancels "a" of the base, which leaves
  // "/y".
  EXPECT_EQ(Str(AppendText(Parse("/a").Get(), "x/../../y").Get()), "/y");
}

// The base decides whether the result is absolute, and the other path decides the trailing slash:
// "" + "/x/y" gives the relative "x/y". A ".." in the other path eats base segments: "a" +
// "../../c" loses "a" to the first and keeps the second, giving "../c". The base's device is kept
// in "C:/" + "D:x", which gives "C:/x", but a base of just "C:" plus "/x" is expected to give "x".
TEST_F(PathTest, AppendingPaths) {
  struct Case {
    const char* base;
    const char* other;
    const char* result;
  } cases[] = {
      {"/a", "b/c/", "/a/b/c/"},
      {"/a/", "b", "/a/b"},
      {"C:/a", "//x", "C:/a/x"},
      {"/a/b", "../c", "/a/c"},
      {"a", "../../c", "../c"},
      {"/", "a/b", "/a/b"},
      {"C:/", "D:x", "C:/x"},
      {"", "/x/y", "x/y"},
      {"C:", "/x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.other);
    EXPECT_EQ(Str(Append(Parse(c.base).Get(), Parse(c.other).Get()).Get()), c.result);
  }
  kelcore::InterfacePtr<IPath> a = Parse("/a");
  // A null path, or one without segments such as "/", changes nothing and returns the base itself.
  EXPECT_EQ(Append(a.Get(), nullptr).Get(), a.Get());
  EXPECT_EQ(Append(a.Get(), Parse("/").Get()).Get(), a.Get());

  kelcore::InterfacePtr<IPath> root;
  ASSERT_EQ(Service()->GetRoot(root.Receive()), KEL_OK);
  EXPECT_EQ(Str(Append(root.Get(), Parse("x").Get()).Get()), "/x");
}

// Removing from the front makes the path relative, "/a/b/c/" to "b/c/", while removing from the
// end keeps both the leading and the trailing slash, "/a/b/". A count above the number of
// segments, 9 of 3, removes them all without an error.
TEST_F(PathTest, SegmentOperations) {
  kelcore::InterfacePtr<IPath> abc = Parse("/a/b/c/");
  struct Case {
    const char* name;
    qvresult (__stdcall IPath::*op)(int32, IPath**);
    int32 count;
    const char* result;
  } cases[] = {
      {"RemoveFirstSegments", &IPath::RemoveFirstSegments, 1, "b/c/"},
      {"RemoveFirstSegments", &IPath::RemoveFirstSegments, 3, ""},
      {"RemoveFirstSegments", &IPath::RemoveFirstSegments, 9, ""},
      {"RemoveLastSegments", &IPath::RemoveLastSegments, 1, "/a/b/"},
      {"RemoveLastSegments", &IPath::RemoveLastSegments, 3, "/"},
      {"UptoSegment", &IPath::UptoSegment, 2, "/a/b/"},
      {"UptoSegment", &IPath::UptoSegment, 0, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
    EXPECT_EQ(Str(CountOp(abc.Get(), c.op, c.count).Get()), c.result);
  }
  // Counts that change nothing return the same object: 0 for the two removals, and 3, the full
  // number of segments, for UptoSegment.
  EXPECT_EQ(CountOp(abc.Get(), &IPath::RemoveFirstSegments, 0).Get(), abc.Get());
  EXPECT_EQ(CountOp(abc.Get(), &IPath::RemoveLastSegments, 0).Get(), abc.Get());
  EXPECT_EQ(CountOp(abc.Get(), &IPath::UptoSegment, 3).Get(), abc.Get());
  // The device outlives the removal of the only segment.
  EXPECT_EQ(Device(CountOp(Parse("C:/a").Get(), &IPath::RemoveLastSegments, 1).Get()), "C:");

  KEL::LocalString segment("x");
  // Valid indexes are 0 to 2. Index 3 is past the end and gives an empty text with KEL_OK, not an
  // error; the old content "x" shows that the text was written.
  ASSERT_EQ(abc->GetSegment(3, segment.Ptr()), KEL_OK);
  EXPECT_EQ(Text(segment.Get()), "");
  ASSERT_EQ(abc->GetLastSegment(segment.Ptr()), KEL_OK);
  EXPECT_EQ(Text(segment.Get()), "c");

  int32 matching = -1;
  // Only the segments are compared, so a relative path can match an absolute one: "a" and "b"
  // agree, then "c" differs from "x", which makes 2.
  ASSERT_EQ(abc->MatchingFirstSegments(Parse("a/b/x/y").Get(), &matching), KEL_OK);
  EXPECT_EQ(matching, 2);
  ASSERT_EQ(abc->MatchingFirstSegments(Parse("/a").Get(), &matching), KEL_OK);
  // The shorter path limits the count: "/a" has one segment to match.
  EXPECT_EQ(matching, 1);
}

TEST_F(PathTest, NegativeSegmentIndexesAreRefused) {
  kelcore::InterfacePtr<IPath> abc = Parse("/a/b/c");
  // The text given in must survive the refusal, unlike the past-the-end index above, which empties
  // it.
  KEL::LocalString segment("kept");
  EXPECT_EQ(abc->GetSegment(-1, segment.Ptr()), KEL_E_INVALIDARG);
  EXPECT_EQ(Text(segment.Get()), "kept");
  qvresult (__stdcall IPath::*ops[])(int32, IPath**) = {
      &IPath::RemoveFirstSegments, &IPath::RemoveLastSegments, &IPath::UptoSegment};
  for (auto op : ops) {
    // The path-returning operations, in contrast, null their out pointer when they refuse; the
    // start value 1 makes that visible.
    IPath* result = reinterpret_cast<IPath*>(1);
    EXPECT_EQ((abc.Get()->*op)(-1, &result), KEL_E_INVALIDARG);
    EXPECT_EQ(result, nullptr);
  }
}

// Device and segments have to match from the start, but absoluteness and the trailing slash do not
// count: "a" is a prefix of "/a/b", and "/a/b" is one of "/a/b/". A path is thus also a prefix of
// its equal.
TEST_F(PathTest, Prefixes) {
  struct Case {
    const char* prefix;
    const char* path;
    bool expected;
  } cases[] = {
      {"/a", "/a/b", true},   {"/a/b", "/a/b/", true}, {"/a/b", "/a", false},
      {"/a", "/b/a", false},  {"C:/a", "/a/b", false}, {"C:/a", "C:/a/b", true},
      {"/", "/x", true},      {"", "x/y", true},       {"a", "/a/b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " of " + c.path);
    int32 prefix = -1;
    ASSERT_EQ(Parse(c.prefix)->IsPrefixOf(Parse(c.path).Get(), &prefix), KEL_OK);
    EXPECT_EQ(prefix != 0, c.expected);
  }
}

TEST_F(PathTest, CloneIsANewEqualPath) {
  kelcore::InterfacePtr<IPath> path = Parse("C:/a/b/");
  kelcore::InterfacePtr<IPath> clone = Op(path.Get(), &IPath::Clone);
  // Unlike the operations that return the same object when nothing changes, Clone has to give a
  // new one.
  EXPECT_NE(clone.Get(), path.Get());
  // The text is checked as well because Equals ignores the trailing slash.
  EXPECT_EQ(Str(clone.Get()), "C:/a/b/");
  EXPECT_TRUE(Equal(clone.Get(), path.Get()));
}

TEST_F(PathTest, InitialisesOnceOnly) {
  const qvID cid = KEL_PATH_CID;
  // Created by class ID and not through the service, so the object is not yet initialised and the
  // first InitFromString can succeed.
  kelcore::InterfacePtr<IPathInit> init = Create<IPathInit>(cid);
  ASSERT_TRUE(init);
  KEL::LocalString first("/first");
  KEL::LocalString second("/second");
  KEL::LocalString device("D:");
  ASSERT_EQ(init->InitFromString(first.Ptr()), KEL_OK);
  // After one successful call, each of the three initialisers refuses, not just the one that was
  // used.
  EXPECT_EQ(init->InitFromString(second.Ptr()), KEL_E_ALREADY_INITIALIZED);
  EXPECT_EQ(init->InitFromDeviceAndPath(device.Ptr(), second.Ptr()), KEL_E_ALREADY_INITIALIZED);

  qvILocalFile* file = nullptr;
  KEL::LocalWideString native(L"C:\\second");
  ASSERT_EQ(KEL_NewFile(native.Ptr(), 0, &file), KEL_OK);
  EXPECT_EQ(init->InitFromFile(file), KEL_E_ALREADY_INITIALIZED);
  // KEL_NewFile fills a raw pointer, so the reference has to be given back by hand.
  file->Release();

  kelcore::InterfacePtr<IPath> path;
  // The same object seen through its path interface shows that the refused calls changed nothing.
  ASSERT_EQ(init->QueryInterface(IPath::kIID, path.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(Str(path.Get()), "/first");
}

// The root is one object for all callers, so a second initialisation that succeeded would change
// the path under everyone who holds it.
TEST_F(PathTest, TheSharedRootCannotBeInitialisedAgain) {
  kelcore::InterfacePtr<IPath> root;
  ASSERT_EQ(Service()->GetRoot(root.Receive()), KEL_OK);
  kelcore::InterfacePtr<IPathInit> init;
  ASSERT_EQ(root->QueryInterface(IPathInit::kIID, init.ReceiveVoid()), KEL_OK);
  KEL::LocalString other("/elsewhere/else");
  EXPECT_EQ(init->InitFromString(other.Ptr()), KEL_E_ALREADY_INITIALIZED);
  EXPECT_EQ(Str(root.Get()), "/");
  int32 count = -1;
  ASSERT_EQ(root->GetSegmentCount(&count), KEL_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(PathTest, DeviceAndPathTakeTheDeviceAsGiven) {
  KEL::LocalString device("D:");
  // With the device passed separately, a colon in the text is an ordinary character, so "y:z"
  // stays one segment. The text has no leading slash, which leaves the path relative.
  KEL::LocalString text("x\\y:z\\");
  kelcore::InterfacePtr<IPath> path;
  ASSERT_EQ(Service()->CreateFromDeviceAndString(device.Ptr(), text.Ptr(), path.Receive()), KEL_OK);
  EXPECT_EQ(Device(path.Get()), "D:");
  EXPECT_EQ(Segments(path.Get()), (Strings{"x", "y:z"}));
  EXPECT_EQ(Flags(path.Get()), "t");
  EXPECT_EQ(Str(path.Get()), "D:x/y:z/");

  KEL::LocalString other("E:");
  kelcore::InterfacePtr<IPath> moved;
  ASSERT_EQ(path->WithDevice(other.Ptr(), moved.Receive()), KEL_OK);
  EXPECT_EQ(Str(moved.Get()), "E:x/y:z/");
  kelcore::InterfacePtr<IPath> same;
  ASSERT_EQ(path->WithDevice(device.Ptr(), same.Receive()), KEL_OK);
  // Setting the device it already has returns the same object.
  EXPECT_EQ(same.Get(), path.Get());
}

TEST_F(PathTest, LocalFilesBothWays) {
  qvILocalFile* file = nullptr;
  KEL::LocalWideString native(L"C:\\photos\\2006\\pic.jpg");
  ASSERT_EQ(KEL_NewFile(native.Ptr(), 0, &file), KEL_OK);
  kelcore::InterfacePtr<IPath> path;
  ASSERT_EQ(Service()->CreateFromFile(file, path.Receive()), KEL_OK);
  // The file is released before the path is read, so the path must have taken over what it needs.
  file->Release();
  EXPECT_EQ(Str(path.Get()), "C:/photos/2006/pic.jpg");

  kelcore::InterfacePtr<qvILocalFile> back;
  // Called with 1 as the first argument; the returned file must then report that it follows links.
  ASSERT_EQ(path->GetLocalFile(1, back.Receive()), KEL_OK);
  KEL::LocalWideString backPath;
  ASSERT_EQ(back->GetPath(backPath.Ptr()), KEL_OK);
  EXPECT_EQ(std::wstring(backPath.Get().m_data, backPath.Get().m_length), L"C:\\photos\\2006\\pic.jpg");
  bool follows = false;
  ASSERT_EQ(back->GetFollowLinks(&follows), KEL_OK);
  EXPECT_TRUE(follows);
}

// A segment must be non-empty and free of '/', '\' and ':'. A path may hold a colon only as the
// end of its device: "a:b" reads as device "a:" and segment "b", while "x/a:b" has a slash before
// the colon, so "a:b" would be a segment and the path is invalid. Parsing is more lenient and
// accepts "a/b:c" above.
TEST_F(PathTest, ServiceChecksTexts) {
  kelcore::InterfacePtr<IPathService> service = Service();
  struct Case {
    const char* text;
    bool segment;
    bool path;
  } cases[] = {
      {"", false, true},        {"a", true, true},         {"a/b", false, true},
      {"a:b", false, true},     {"a\\b", false, true},     {"/x/a b/", false, true},
      {"x/a:b", false, false},  {"C:/a/b", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KEL::LocalString text(c.text);
    int32 valid = -1;
    ASSERT_EQ(service->IsValidSegment(text.Ptr(), &valid), KEL_OK);
    EXPECT_EQ(valid != 0, c.segment);
    ASSERT_EQ(service->IsValidPath(text.Ptr(), &valid), KEL_OK);
    EXPECT_EQ(valid != 0, c.path);
  }
}

TEST_F(PathTest, NullOutPointersAndReservedOperations) {
  kelcore::InterfacePtr<IPathService> service = Service();
  KEL::LocalString text("a");
  EXPECT_EQ(service->CreateFromString(text.Ptr(), nullptr), KEL_E_POINTER);
  EXPECT_EQ(service->GetRoot(nullptr), KEL_E_POINTER);
  EXPECT_EQ(service->IsValidSegment(text.Ptr(), nullptr), KEL_E_POINTER);
  void* out = nullptr;
  // The service checks the out pointer before it answers that the operation is not implemented, so
  // null and non-null give different codes.
  EXPECT_EQ(service->Reserved(nullptr, nullptr), KEL_E_POINTER);
  EXPECT_EQ(service->Reserved(nullptr, &out), KEL_E_NOTIMPL);

  kelcore::InterfacePtr<IPath> path = Parse("/a");
  EXPECT_EQ(path->GetString(nullptr), KEL_E_POINTER);
  EXPECT_EQ(path->Clone(nullptr), KEL_E_POINTER);
  EXPECT_EQ(path->AppendText(text.Ptr(), nullptr), KEL_E_POINTER);
  EXPECT_EQ(path->Reserved(nullptr), KEL_E_NOTIMPL);

  kelcore::InterfacePtr<qvIBase> base;
  EXPECT_EQ(path->QueryInterface(qvIBase::kIID, base.ReceiveVoid()), KEL_OK);
  // The service's interface belongs to another class, so a path has to refuse it.
  EXPECT_EQ(path->QueryInterface(IPathService::kIID, base.ReceiveVoid()), KEL_E_NOINTERFACE);
}

}  // namespace

// The node's own parsers and rules: image URLs, protocol lines, fields.
#include <gtest/gtest.h>

#include <string>

#include "bitmap_file.h"
#include "fake_repository.h"
#include "image_request.h"
#include "kel/interface_ptr.h"
#include "line_protocol.h"
#include "text_fields.h"

namespace {

using net::ImageRequest;

// These tests call the parsing and checking functions directly, with no node or service running.
// Most are tables of inputs with the expected result, and SCOPED_TRACE names the row that failed.
// What must be accepted is set against what must be refused, often just one step past a limit.
// Protocol lines go through EncodeLine and back through DecodeLine, which takes the line without
// its closing newline. The last test reads a bitmap built in memory through the Windows header
// structures.
TEST(ImageTarget, KnownUrlsOfTheViews) {
  // A named image has its place in the list as kind and no size: n1, n2, b1, b2, f and o are 0 to
  // 5 for pictures, c1 to c4 are 0 to 3 for albums. An image asked for by size has kind -1, and
  // for a picture c1 or c2 then becomes variant 0 or 1. So "c1" is a kind for an album but a
  // variant for a picture.
  struct Case {
    const char* target;
    ImageRequest::Object object;
    int64 id;
    int32 kind, variant;
    uint32 width, height;
  } cases[] = {
      {"/%24local/a/42/c1", ImageRequest::kAlbum, 42, 0, 0, 0, 0},
      {"/%24local/a/42/c4", ImageRequest::kAlbum, 42, 3, 0, 0, 0},
      {"/$local/a/0/c2", ImageRequest::kAlbum, 0, 1, 0, 0, 0},
      {"/%24local/a/9223372036854775807/cc/4096x1", ImageRequest::kAlbum, INT64_MAX, -1, 0, 4096, 1},
      {"/%24local/p/7/n1", ImageRequest::kPicture, 7, 0, 0, 0, 0},
      {"/%24local/p/7/n2", ImageRequest::kPicture, 7, 1, 0, 0, 0},
      {"/%24local/p/7/b1", ImageRequest::kPicture, 7, 2, 0, 0, 0},
      {"/%24local/p/7/b2", ImageRequest::kPicture, 7, 3, 0, 0, 0},
      {"/%24local/p/7/f", ImageRequest::kPicture, 7, 4, 0, 0, 0},
      {"/%24local/p/7/o", ImageRequest::kPicture, 7, 5, 0, 0, 0},
      {"/%24local/p/7/c1/100x80", ImageRequest::kPicture, 7, -1, 0, 100, 80},
      {"/%24local/p/7/c2/1x4096", ImageRequest::kPicture, 7, -1, 1, 1, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ImageRequest request;
    // The fields mean nothing after a refusal, so the test stops here in that case.
    ASSERT_TRUE(net::ParseImageTarget(c.target, request));
    EXPECT_EQ(request.object, c.object);
    EXPECT_EQ(request.id, c.id);
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.variant, c.variant);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.height, c.height);
  }
}

TEST(ImageTarget, EverythingElseIsRefused) {
  // Many rows are one change away from an accepted URL. An escape other than the leading "%24" is
  // refused even where it stands for a valid character, as "%37" does for 7. Numbers may have no
  // sign or leading zero, and 9223372036854775808 is one more than an int64 holds. A picture's c1
  // needs a size after it, while an album's c1 must not have one.
  const char* targets[] = {
      "", "/", "/%24local", "/%24local/p/7", "/%24local/p/7/", "/%24local/p/7/b1/", "/%24LOCAL/p/7/b1",
      "/%2524local/p/7/b1", "/local/p/7/b1", "%24local/p/7/b1", "//%24local/p/7/b1", "/%24local/x/7/b1",
      "/%24local/P/7/b1", "/%24local/p/-7/b1", "/%24local/p/+7/b1", "/%24local/p/07/b1", "/%24local/p/7a/b1",
      "/%24local/p/%37/b1", "/%24local/p/9223372036854775808/b1", "/%24local/p/99999999999999999999/b1",
      "/%24local/p/7/b3", "/%24local/p/7/-1", "/%24local/p/7/B1", "/%24local/p/7/b1?x=1", "/%24local/p/7/b1#top",
      "/%24local/p/7/b1/100x80", "/%24local/p/7/c1", "/%24local/p/7/c3/10x10", "/%24local/p/7/c1/0x80",
      "/%24local/p/7/c1/4097x80", "/%24local/p/7/c1/100x99999", "/%24local/p/7/c1/100X80", "/%24local/p/7/c1/100x",
      "/%24local/p/7/c1/x80", "/%24local/p/7/c1/100x80x2", "/%24local/p/7/c1/-100x80", "/%24local/p/7/c1/0100x80",
      "/%24local/a/42/c5", "/%24local/a/42/cc", "/%24local/a/42/c1/10x10", "/%24local/a/42/n1",
      "/%24local/p/../../etc/passwd", "/%24local/p/7/..%2f..%2fb1", "/%24local/../p/7/b1", "/%24local/p/7/%2e%2e",
      "/%24local/p/7%0D%0AX-Injected: 1/b1", "/%24local/p/7/b1\r\n", "/%24local/p/7\\b1", "/%24local/p/7/b1%00",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    ImageRequest request;
    EXPECT_FALSE(net::ParseImageTarget(target, request));
  }
}

TEST(LineProtocol, FieldsSurviveEncoding) {
  // These values hold the characters that have a meaning in a line, such as space, "&", "=", "%"
  // and the newline, as well as bytes outside ASCII.
  const std::string values[] = {"plain", "", "two words", "a&b=c", "line\nbreak\r", "100%", "\xC3\xA4\xE2\x82\xAC"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    std::string line = net::EncodeLine("SIGNUP", {{"user", value}, {"port", "81"}});
    ASSERT_FALSE(line.empty());
    // The first newline found is the last character, so one inside a value has been escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The first space comes right after the six letters of the verb.
    EXPECT_EQ(line.find(' '), 6u);
    net::Message message;
    ASSERT_TRUE(net::DecodeLine(line.substr(0, line.size() - 1), message));
    EXPECT_EQ(message.verb, "SIGNUP");
    ASSERT_NE(message.Find("user"), nullptr);
    EXPECT_EQ(*message.Find("user"), value);
    EXPECT_EQ(message.Find("other"), nullptr);
  }
  // The service's own encoding of "a b&c".
  EXPECT_EQ(net::EncodeLine("CHECK", {{"user", "a b&c"}}), "CHECK user=a%20b%26c\n");
}

TEST(LineProtocol, MalformedLinesAndLimits) {
  // In order: a lower-case verb, a verb of one letter, a space with no field after it, a field
  // without "=", a repeated field, a bad escape, a cut-off escape, a bare space in a value, an
  // upper-case field name and a line that is too long.
  const std::string lines[] = {"ping", "P", "PING ", "STATUS code", "STATUS code=1&code=2", "STATUS code=%zz",
                               "STATUS code=%4", "STATUS code=a b", "STATUS CODE=1", std::string(2048, 'A')};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 30));
    net::Message message;
    EXPECT_FALSE(net::DecodeLine(line, message));
  }
  // Each "%" is written as "%25", so 700 of them take 2100 bytes. A line that would be too long
  // comes back empty and is not cut short.
  EXPECT_TRUE(net::EncodeLine("SIGNUP", {{"user", std::string(700, '%')}}).empty());
  net::Message message;
  // The number of twenty digits is no obstacle to decoding, as values stay text until FieldNumber
  // reads them.
  ASSERT_TRUE(net::DecodeLine("ONLINE level=2&ping=30000&big=99999999999999999999", message));
  int64 value = 0;
  // The bounds belong to the range: 2 is accepted for 1 to 2.
  EXPECT_TRUE(net::FieldNumber(message, "level", 1, 2, value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(net::FieldNumber(message, "ping", 100, 1000, value));
  // The value is too big for an int64 and must be refused, not wrapped or lowered to the largest
  // one.
  EXPECT_FALSE(net::FieldNumber(message, "big", 0, INT64_MAX, value));
  EXPECT_FALSE(net::FieldNumber(message, "none", 0, 1, value));
}

TEST(FieldRules, UserNamesAndPasswords) {
  // Both rules ask for valid UTF-8 and 5 to 24 characters, counted as characters and not bytes:
  // five two-byte letters pass as a password, four do not. User names must also avoid other
  // characters, a hyphen at either end and a leading "xn--" in any case. Two literals are split
  // before "cd" because c and d are hex digits and would be read as part of the escape.
  struct Case {
    const char* text;
    bool user, password;
  } cases[] = {
      {"alice", true, true},
      {"a1-b2", true, true},
      {"abcd", false, false},
      {"abcdefghijklmnopqrstuvwx", true, true},
      {"abcdefghijklmnopqrstuvwxy", false, false},
      {"-alice", false, true},
      {"alice-", false, true},
      {"ali_ce", false, true},
      {"ali ce", false, true},
      {"xn--80ak6aa92e", false, true},  // a host name label in its ASCII form
      {"XN--alice", false, true},
      {"xn-alice", true, true},
      {"axn--alice", true, true},
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", false, true},  // five characters, ten bytes
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", false, false},          // four characters, eight bytes
      {"abcd\xFF", false, false},                                  // not UTF-8
      {"abc\xC3", false, false},                                   // cut off
      {"ab\xC0\xAF" "cd", false, false},                           // over-long "/"
      {"ab\xED\xA0\x80" "cd", false, false},                       // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(net::ValidUserName(c.text), c.user);
    EXPECT_EQ(net::ValidPassword(c.text), c.password);
  }
  // The cap itself is still allowed: 254 passes and 255 does not.
  EXPECT_TRUE(net::WithinCap(std::string(254, 'e'), 254));
  EXPECT_FALSE(net::WithinCap(std::string(255, 'e'), 254));
  // One byte is far below the cap, so it is refused for not being UTF-8.
  EXPECT_FALSE(net::WithinCap("\xFF", 254));
}

TEST(BitmapFile, HeaderInfoAndBits) {
  kelcore::InterfacePtr<image::IImage> image = kelcore::InterfacePtr<image::IImage>::Adopt(NewFakeImage(0x00ABCDEF, 3));
  std::string file;
  ASSERT_TRUE(net::BitmapFile(image.Get(), file));
  // A file header of 14 bytes, an info header of 40 and one row of three pixels at 4 bytes each
  // make 66. Rows of 32-bit pixels need no padding.
  ASSERT_EQ(file.size(), 14u + 40u + 3u * 4u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  const BITMAPFILEHEADER* header = reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
  EXPECT_EQ(header->bfSize, file.size());
  // The pixels start right after the two headers, at 14 + 40 = 54.
  EXPECT_EQ(header->bfOffBits, 54u);
  const BITMAPINFOHEADER* info = reinterpret_cast<const BITMAPINFOHEADER*>(file.data() + 14);
  EXPECT_EQ(info->biWidth, 3);
  EXPECT_EQ(info->biBitCount, 32);
  // Two pixels of 4 bytes are skipped, so this reads the third and last one and shows that the row
  // was copied to its end.
  EXPECT_EQ(*reinterpret_cast<const uint32*>(file.data() + 54 + 8), 0x00ABCDEFu);
}

}  // namespace

// Fuzz runs of the node's parsers of outside bytes: the protocol lines the
// service sends and the image URLs the local connection is asked for.
// tools/fuzz.sh runs them longer.
#include <gtest/gtest.h>

#include <string>

#include "fuzz_run.h"
#include "image_request.h"
#include "line_protocol.h"

namespace {

// The one spelling of a request that the parser accepts ("$local" aside).
std::string Canonical(const net::ImageRequest& request) {
  // These tables are indexed by request.kind, so their order must match the numbers the parser
  // gives: kind 2 is "b1" for a picture and "c3" for an album.
  static const char* const kCovers[] = {"c1", "c2", "c3", "c4"};
  static const char* const kImages[] = {"n1", "n2", "b1", "b2", "f", "o"};
  const bool album = request.object == net::ImageRequest::kAlbum;
  std::string target = std::string("/%24local/") + (album ? "a/" : "p/") + std::to_string(request.id) + "/";
  // A negative kind marks an image asked for by size. Picture 7 with variant 1 and 100 by 80
  // becomes "/%24local/p/7/c2/100x80".
  if (request.kind < 0) {
    target += album ? "cc" : (request.variant == 0 ? "c1" : "c2");
    target += "/" + std::to_string(request.width) + "x" + std::to_string(request.height);
  } else {
    // The index is used as it comes, so the kind must be below 4 for an album and below 6 for a
    // picture.
    target += album ? kCovers[request.kind] : kImages[request.kind];
  }
  return target;
}

// A decoded line must survive being encoded again: same verb, same fields
// in the same order, and never longer than the line it came from.
std::string CheckLine(const std::string& line) {
  net::Message message;
  // An empty result means that the line passed. Refusing a line is a correct outcome for random
  // input, so just the accepted ones are examined further.
  if (!net::DecodeLine(line, message)) return std::string();
  const std::string again = net::EncodeLine(message.verb.c_str(), message.fields);
  // The encoder returns an empty string when it fails. The extra 1 allows for the newline it adds,
  // which the decoded line did not have.
  if (again.empty() || again.size() > line.size() + 1) return "a decoded line does not encode again";
  net::Message second;
  // DecodeLine expects a line without its newline, so the last character is cut off.
  if (!net::DecodeLine(again.substr(0, again.size() - 1), second)) return "an encoded line does not decode";
  if (second.verb != message.verb || second.fields != message.fields) return "the fields changed on the way";
  for (const auto& field : message.fields) {
    // The start value lies outside the range, so a FieldNumber that returns true without storing a
    // number is caught as well.
    int64 value = -1;
    if (net::FieldNumber(message, field.first.c_str(), 0, 99, value) && (value < 0 || value > 99)) {
      return "a number outside its range was taken";
    }
  }
  return std::string();
}

TEST(Fuzz, NodeLineProtocol) {
  fuzz::Options options;
  options.name = "node_line_protocol";
  options.corpus = {"STATUS code=0", "ONLINE level=2&session=a1B2-c3.d4_e5~f6&ping=30000", "OFFLINE code=4",
                    "PONG", "KICK code=5", "BYE", "ERROR", "DONE count=1",
                    "SIGNUP version=1.2.3&user=alice&password=p%20w%26d&email=a%40b.example&name=%C3%84&"
                    "country=DE&gender=f&birthday=1990-01-02"};
  // The zero byte is built with a length, because a plain "\0" literal would turn into an empty
  // string.
  options.dictionary = {"%", "%2", "%25", "%0A", "%00", "%C3%A4", "%ZZ", "&", "=", " ", "code=", "level=",
                        "session=", "ping=", "99999999999999999999", "-1", std::string(1, '\0'), "\r", "\n"};
  // More than twice the longest line, so that the fuzzer also tries lines over the limit.
  options.maxSize = 2 * net::kMaxLine + 16;
  const fuzz::Result result = fuzz::Run(options, CheckLine);
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

TEST(Fuzz, ImageTarget) {
  fuzz::Options options;
  options.name = "image_target";
  options.corpus = {"/%24local/a/42/c1", "/%24local/a/9223372036854775807/cc/4096x1", "/$local/p/0/o",
                    "/%24local/p/7/c2/100x80", "/%24local/p/12345/b2"};
  // Some entries sit on both sides of a limit: 4096 and 4097 for a side, and 9223372036854775808,
  // one more than the largest id.
  options.dictionary = {"/", "%24", "$", "local", "a", "p", "cc", "c1", "c2", "c3", "n1", "b1", "f", "o", "x",
                        "4096", "4097", "0", "00", "9223372036854775808", "%2f", "..", "?", "#", "%00"};
  options.maxSize = 512;
  const fuzz::Result result = fuzz::Run(options, [](const std::string& target) -> std::string {
    net::ImageRequest request;
    if (!net::ParseImageTarget(target, request)) return std::string();
    std::string canonical = Canonical(request);
    std::string dollar = canonical;
    // Replaces the three characters after the first slash, so "/%24local/" becomes "/$local/".
    dollar.replace(1, 3, "$");
    // Comparing with the rebuilt text catches loose parsing without a list of bad forms. If "07"
    // were taken as id 7, the rebuilt target would have "7" and differ.
    if (target != canonical && target != dollar) return "taken although not in the one accepted spelling";
    // The comparison above cannot catch this, since a side of 4097 would be rebuilt unchanged.
    if (request.kind < 0 && (request.width < 1 || request.width > net::kMaxImageSide || request.height < 1 ||
                             request.height > net::kMaxImageSide)) {
      return "a size outside 1..4096 was taken";
    }
    return std::string();
  });
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

}  // namespace

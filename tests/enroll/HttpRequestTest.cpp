// The transport's own rules, without a server: how an enrollment URL is split, which URLs are
// refused, the time-out a caller's seconds become, and how a reply's Date header is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "enroll/HttpDate.h"
#include "enroll/HttpRequest.h"
#include "support/VectorFile.h"

namespace ov {
namespace {

using test::VectorRecord;

class Urls : public ::testing::TestWithParam<VectorRecord> {};

TEST_P(Urls, SplitIntoHostPortAndPath) {
  const VectorRecord& r = GetParam();
  ASSERT_TRUE(r.Ok()) << r.Error();
  HttpRequest request;
  if (r.Has("Url")) request.SetURL(r.Text("Url"));
  ASSERT_EQ(request.IsValidUrl(), r.Int("Valid") != 0);
  if (r.Int("Valid") == 0) {
    // The same refusal through the connection step, before anything is opened.
    EXPECT_EQ(request.HttpConnect(), 6002);
    return;
  }
  EXPECT_EQ(request.IsSecure(), r.Int("Secure") != 0);
  EXPECT_EQ(request.GetServerName(), r.Text("Host"));
  EXPECT_EQ(request.GetPortNumber(), static_cast<std::uint32_t>(r.Int("Port")));
  EXPECT_EQ(request.GetRelativePath(), r.Text("Path"));
}

INSTANTIATE_TEST_SUITE_P(Table, Urls, ::testing::ValuesIn(test::LoadVectorFile("enroll/urls.vec")),
                         test::VectorRecordName);

// The three forms HTTP allows; anything off by a character is absent.
TEST(HttpDate, ReadsTheThreeFormsAndNothingElse) {
  constexpr std::int64_t k1994 = 784'111'777;  // 1994-11-06 08:49:37 UTC, a Sunday
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", k1994},
      {"Sunday, 06-Nov-94 08:49:37 GMT", k1994},
      {"Sun Nov  6 08:49:37 1994", k1994},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2028 23:59:59 GMT", 1'835'481'599},
      {"Wed, 31 Dec 2025 23:59:60 GMT", 1'767'225'599},  // a leap second
      {"Thursday, 01-Jan-70 00:00:00 GMT", 0},
      {"Saturday, 01-Jan-00 00:00:00 GMT", 946'684'800},  // two-digit years below 70: 20xx
      {"Tue Feb 29 23:59:59 2028", 1'835'481'599},
      // Malformed.
      {"", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
      {" Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
      {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},  // the wrong weekday
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:61 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 8:49:37 GMT", std::nullopt},
      {"Fri, 29 Feb 2030 00:00:00 GMT", std::nullopt},
      {"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nox 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT, Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sunday, 06-Nov-1994 08:49:37 GMT", std::nullopt},
      {"Sun Nov 06 08:49:37 1994", std::nullopt},
      {"Sun Nov 6 08:49:37 1994", std::nullopt},
      {"Sun Nov  6 08:49:37 1994 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GM", std::nullopt},
      {"Sun", std::nullopt},
      {std::string_view("Sun, 06 Nov 1994 08:49:37 GMT\0", 30), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHttpDate(c.text), c.seconds) << c.text;
}

TEST(HttpRequest, LaterUrlReplacesAndAbsentOneIsIgnored) {
  HttpRequest request;
  request.SetURL("http://first:81/a");
  request.SetURL("https://second/b");
  request.SetURL(std::nullopt);
  ASSERT_TRUE(request.IsValidUrl());
  EXPECT_EQ(request.GetServerName(), "second");
  EXPECT_EQ(request.GetPortNumber(), 443u);
}

TEST(HttpRequest, TimeOutInMilliseconds) {
  const std::pair<std::int32_t, std::uint32_t> cases[] = {
      {-1, 60000}, {30, 30000}, {0, 0}, {2147483, 2147483000u}, {2147484, 0}, {-2, 0}};
  HttpRequest request;
  EXPECT_EQ(request.GetTimeOutMs(), 60000u);
  for (const auto& [seconds, milliseconds] : cases) {
    request.SetTimeOut(seconds);
    EXPECT_EQ(request.GetTimeOutMs(), milliseconds) << seconds;
  }
}

// A host the transport would read differently from the URL check is not connected to; neither is
// an empty host.
TEST(HttpRequest, AmbiguousOrEmptyHostFailsToConnect) {
  for (const char* url : {"https:///x", "https://a b/x"}) {
    HttpRequest request;
    request.SetURL(url);
    EXPECT_EQ(request.HttpConnect(), 6003) << url;
  }
}

TEST(HttpRequest, SendWithoutConnectionFails) {
  HttpRequest request;
  request.SetBody("<x/>");
  EXPECT_EQ(request.HttpSendMessage(), 6003);
  EXPECT_EQ(request.GetBody(), "");
}

}  // namespace
}  // namespace ov

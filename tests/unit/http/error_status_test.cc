#include <gtest/gtest.h>

#include "shell/support/http/error.h"
#include "shell/support/http/status.h"

namespace orvel::http {
namespace {

TEST(StatusText, StandardPhraseOrUnknown) {
  struct Case {
    std::uint16_t code;
    const char* text;
  } cases[] = {
      {200, "200 OK"},
      {204, "204 No Content"},
      {302, "302 Found"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {500, "500 Internal Server Error"},
      {299, "299 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_text(c.code), c.text) << c.code;
  EXPECT_FALSE(reason_phrase(299).has_value());
  EXPECT_EQ(reason_phrase(308).value_or(""), "Permanent Redirect");
}

TEST(HttpErrorText, KindThenUrlWhenCarried) {
  struct Case {
    ErrorKind kind;
    std::optional<std::string> url;
    const char* text;
  } cases[] = {
      {ErrorKind::Builder, std::nullopt, "builder error"},
      {ErrorKind::Builder, "ftp://h/x", "builder error for url (ftp://h/x)"},
      {ErrorKind::Request, "http://a/", "error sending request for url (http://a/)"},
      {ErrorKind::Body, std::nullopt, "request or response body error"},
      {ErrorKind::Decode, std::nullopt, "error decoding response body"},
      {ErrorKind::Redirect, "http://a/r", "error following redirect for url (http://a/r)"},
      {ErrorKind::Upgrade, std::nullopt, "error upgrading connection"},
  };
  for (const auto& c : cases) {
    HttpError e{c.kind, c.url, "a cause that is never shown"};
    EXPECT_EQ(e.to_string(), c.text);
  }
}

}  // namespace
}  // namespace orvel::http

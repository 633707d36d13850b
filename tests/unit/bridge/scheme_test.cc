// The "ipc" scheme: its parse steps and texts, its answers and reply forms.
#include <gtest/gtest.h>

#include <thread>

#include "shell/bridge/scheme_wire.h"
#include "tests/unit/bridge/bridge_fixture.h"

namespace orvel::test {
namespace {

using platform::HeaderList;

// Takes the list by value, so the caller's base list stays intact for the next row. Names are
// compared exactly, including case, and repeated headers of one name all go.
HeaderList without(HeaderList h, std::initializer_list<std::string> names) {
  for (const auto& n : names) std::erase_if(h, [&](const auto& kv) { return kv.first == n; });
  return h;
}

// Removes the name before appending, so the result holds one header of that name and no older
// value can be read first.
HeaderList with(HeaderList h, const std::string& name, const std::string& value) {
  h = without(std::move(h), {name});
  h.emplace_back(name, value);
  return h;
}

// A browser hides a non-standard response header from a cross-origin page unless it is exposed by
// name, so without the second header a page could not tell an "ok" reply from an "error" one.
void expect_cors(const platform::HeadlessSchemeRequest& r) {
  EXPECT_EQ(r.response_header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(r.response_header("Access-Control-Expose-Headers"), "Orvel-Response");
}

struct ParseFailure {
  const char* name;
  HeaderList headers;
  std::string body;
  std::string text;
};

// Rows start from the valid headers and spoil them. Those with several faults pin the order of the
// checks: with the key and both ids gone the key is reported, with both ids gone the callback is,
// and a bad content type is reported ahead of a missing Origin.
TEST_F(BridgeTest, EveryParseFailureIsAnswered500WithItsText) {
  const HeaderList h = headers();
  // An id has to fit in 32 unsigned bits: 4294967296 is 2^32, one more than the largest. A control
  // byte such as 0x01 or 0x7f gives the "must be a string" text, while printable text that is no
  // number gives the "numeric string" one.
  const std::vector<ParseFailure> cases = {
      {"unknown content type", with(h, "Content-Type", "json"), "{}", "unknown content type"},
      {"content type with a bad parameter", with(h, "Content-Type", "application/json; =x"), "{}",
       "unknown content type"},
      {"text/plain", with(h, "Content-Type", "text/plain"), "x",
       "content type text/plain is not implemented"},
      {"missing key", without(h, {"Orvel-Invoke-Key"}), "{}", "missing Orvel-Invoke-Key header"},
      {"key not text", with(h, "Orvel-Invoke-Key", "k\x7f"), "{}",
       "Orvel invoke key header value must be a string"},
      {"key, ids all missing", without(h, {"Orvel-Invoke-Key", "Orvel-Callback", "Orvel-Error"}),
       "{}", "missing Orvel-Invoke-Key header"},
      {"missing origin", without(h, {"Origin"}), "{}", "missing Origin header"},
      {"origin not text", with(h, "Origin", "https://fr\xc3\xb6nt.test"), "{}",
       "Origin header value must be a string"},
      {"opaque origin", with(h, "Origin", "null"), "{}", "Origin header is not a valid URL"},
      {"relative origin", with(h, "Origin", "/tool"), "{}", "Origin header is not a valid URL"},
      {"callback abc", with(h, "Orvel-Callback", "abc"), "{}",
       "Orvel callback header value must be a numeric string"},
      {"callback too big", with(h, "Orvel-Callback", "4294967296"), "{}",
       "Orvel callback header value must be a numeric string"},
      {"callback negative", with(h, "Orvel-Callback", "-1"), "{}",
       "Orvel callback header value must be a numeric string"},
      {"callback empty", with(h, "Orvel-Callback", ""), "{}",
       "Orvel callback header value must be a numeric string"},
      {"callback not text", with(h, "Orvel-Callback", "1\x01"), "{}",
       "Orvel callback header value must be a string"},
      {"both ids missing", without(h, {"Orvel-Callback", "Orvel-Error"}), "{}",
       "missing Orvel-Callback header"},
      {"error missing", without(h, {"Orvel-Error"}), "{}", "missing Orvel-Error header"},
      {"error not text", with(h, "Orvel-Error", "\x02"), "{}",
       "Orvel error header value must be a string"},
      {"error abc", with(h, "Orvel-Error", "abc"), "{}",
       "Orvel error header value must be a numeric string"},
      {"content type fails before the key", without(with(h, "Content-Type", "x"), {"Origin"}), "",
       "unknown content type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = post("echo", c.headers, c.body);
    // The answer is there without running the main loop, so a parse failure is settled inside the
    // request itself.
    ASSERT_TRUE(r->finished());
    EXPECT_EQ(r->status(), 500);
    EXPECT_EQ(r->response_text(), c.text);
    EXPECT_EQ(r->response_header("Content-Type"), "text/plain");
    // The header's absence separates a request that failed to parse from a command that ran and
    // was rejected, which carries "error" here.
    EXPECT_FALSE(r->response_header("Orvel-Response").has_value());
    expect_cors(*r);
  }
  // None of the bad requests got as far as a command.
  EXPECT_TRUE(taken_.empty());
}

TEST_F(BridgeTest, BadJsonBodyAnswersTheReadersText) {
  auto r = post("echo", "{\"a\":");
  EXPECT_EQ(r->status(), 500);
  // The body has five characters, so the reader meets its end at column 6. Searching backwards
  // from position 0 makes this a prefix test, which leaves the remaining wording to the JSON
  // reader.
  EXPECT_EQ(r->response_text().rfind("parse error at line 1, column 6", 0), 0u)
      << r->response_text();
  // The reader would stop at a NUL byte; one anywhere makes the body invalid.
  r = post("echo", std::string("{}\0junk", 7));
  // The explicit length of 7 keeps the bytes after the NUL in the string; the NUL is the third
  // byte, hence column 3.
  EXPECT_EQ(r->status(), 500);
  EXPECT_EQ(r->response_text(),
            "parse error at line 1, column 3: syntax error: unexpected NUL byte");
  // Nesting beyond the limit names the bracket that opens one level too many.
  struct Deep {
    std::string body;
    std::string text;
  } deep[] = {
      {std::string(200, '[') + std::string(200, ']'),
       "parse error at line 1, column 129: recursion limit exceeded"},
      {"[\n  \"[[{\\\"[\",\n" + std::string(127, '[') + "[]" + std::string(127, ']') + "]",
       "parse error at line 3, column 128: recursion limit exceeded"},
  };
  for (const auto& d : deep) {
    r = post("echo", d.body);
    EXPECT_EQ(r->status(), 500);
    EXPECT_EQ(r->response_text(), d.text) << d.body;
  }
  // At the limit itself the body is taken.
  r = post("echo", std::string(128, '[') + std::string(128, ']'));
  EXPECT_EQ(r->status(), 200) << r->response_text();
  // A count of one shows that the rejected bodies above never reached the command.
  EXPECT_EQ(taken_.size(), 1u);
}

TEST_F(BridgeTest, OptionsWrongMethodAndGoneWebView) {
  // A preflight carries no key or ids, so it has to be answered before those headers are looked
  // for.
  auto r = platform_.inject_scheme_request(view_, "OPTIONS", "ipc://localhost/echo");
  EXPECT_EQ(r->status(), 200);
  EXPECT_TRUE(r->response_body().empty());
  EXPECT_EQ(r->response_header("Access-Control-Allow-Headers"), "*");
  expect_cors(*r);

  // The headers are valid here, which leaves the method as the one thing to refuse.
  r = platform_.inject_scheme_request(view_, "GET", "ipc://localhost/echo", headers());
  EXPECT_EQ(r->status(), 405);
  EXPECT_EQ(r->response_text(), "only POST and OPTIONS are allowed");
  EXPECT_EQ(r->response_header("Content-Type"), "text/plain");
  expect_cors(*r);

  // A web view the shell has no record of (any more).
  platform::WebViewDesc vs;
  vs.label = "stray";
  // Creating the view directly on the platform bypasses the shell, so the platform can deliver its
  // request while the shell finds no record for it.
  const auto stray = platform_.create_webview(window_, vs).value();
  r = platform_.inject_scheme_request(stray, "POST", "ipc://localhost/echo", headers());
  EXPECT_EQ(r->status(), 500);
  EXPECT_EQ(r->response_text(), "failed to acquire webview reference");
  expect_cors(*r);
}

TEST_F(BridgeTest, BodyByContentType) {
  // Empty JSON body: the empty object.
  ASSERT_EQ(post("echo", "")->status(), 200);
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(std::get<Json>(taken_[0].call.body), Json::object());

  // Parameters and letter case of the media type do not matter.
  ASSERT_EQ(post("echo", with(headers(), "Content-Type", "Application/JSON; charset=utf-8"), "[1]")
                ->status(),
            200);
  EXPECT_EQ(std::get<Json>(taken_[1].call.body), Json::array({1}));

  // No content type, or one that is not printable text: the raw bytes, moved, not copied.
  for (const auto& h : {without(headers(), {"Content-Type"}),
                        with(headers(), "Content-Type", "application/json\x01")}) {
    // Clearing first makes index 0 the call of this round.
    taken_.clear();
    // The NUL and the 0xff byte would fail as JSON, so a 200 also shows that the body was not
    // parsed.
    Bytes body = {'{', 0, 0xff};
    // The address is noted before the move. Moving a vector hands over its buffer, so finding the
    // same address in the received call proves that no step in between made a copy.
    const std::uint8_t* data = body.data();
    auto r =
        platform_.inject_scheme_request(view_, "POST", "ipc://localhost/echo", h, std::move(body));
    ASSERT_EQ(r->status(), 200);
    ASSERT_EQ(taken_.size(), 1u);
    const Bytes& got = std::get<Bytes>(taken_[0].call.body);
    EXPECT_EQ(got, (Bytes{'{', 0, 0xff}));
    EXPECT_EQ(got.data(), data);
    // Every request header travels with the call.
    EXPECT_EQ(taken_[0].call.headers.at("Orvel-Callback"), "11");
  }
}

TEST_F(BridgeTest, SchemeReplyForms) {
  // The request body tells the "answer" command which form to reply in. JSON text goes out as it
  // stands, without being quoted again as a string.
  auto r = post("answer", R"({"form":"json","text":"{\"a\":1}"})");
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->response_header("Orvel-Response"), "ok");
  EXPECT_EQ(r->response_header("Content-Type"), "application/json");
  EXPECT_EQ(r->response_text(), R"({"a":1})");
  expect_cors(*r);

  r = post("answer", R"({"form":"bytes","bytes":[0,1,255]})");
  EXPECT_EQ(r->response_header("Orvel-Response"), "ok");
  EXPECT_EQ(r->response_header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(r->response_body(), (Bytes{0, 1, 255}));

  r = post("x", "{}");
  // The request itself was carried out, so the status stays 200 even for an unknown command, and
  // Orvel-Response alone reports the failure. The message is a JSON string, which is why the
  // quotes are part of the body.
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->response_header("Orvel-Response"), "error");
  EXPECT_EQ(r->response_header("Content-Type"), "application/json");
  EXPECT_EQ(r->response_text(), "\"Command x not found\"");
  expect_cors(*r);

  r = post("answer", R"({"form":"reject","value":{"code":7}})");
  EXPECT_EQ(r->response_header("Orvel-Response"), "error");
  // A rejection value keeps its JSON shape, so a page can read the code from an object instead of
  // picking apart a text.
  EXPECT_EQ(r->response_text(), R"({"code":7})");
}

TEST_F(BridgeTest, SchemeReplyFromAnotherThreadAndAfterCancel) {
  auto r = post("later", "{}");
  ASSERT_EQ(kept_.size(), 1u);
  // The command kept its reply without using it, so the request stays open after the handler has
  // returned.
  EXPECT_FALSE(r->finished());
  // The thread works on its own copy of the reply. Joining makes sure the value has been handed in
  // before the main loop runs and the answer is checked.
  std::thread([reply = kept_[0]] { reply.resolve_value(Json(5)); }).join();
  platform_.run_pending();
  EXPECT_TRUE(r->finished());
  EXPECT_EQ(r->response_text(), "5");

  auto cancelled = post("later", "{}");
  cancelled->cancel();
  // A reply may still be used after its request was cancelled: the value is discarded and the
  // request counts as dropped, not finished.
  kept_[1].resolve_value(Json(6));
  platform_.run_pending();
  EXPECT_TRUE(cancelled->dropped());
  EXPECT_FALSE(cancelled->finished());
}

TEST(SchemeRequestTest, GoneWebViewComesBeforeTheParse) {
  // The final false says the web view is gone. The header list is empty too, so getting the web
  // view text rather than one about a missing header proves which check runs first.
  auto outcome = bridge::read_scheme_request("POST", "ipc://localhost/x", {}, {}, false);
  const auto& a = std::get<bridge::SchemeAnswer>(outcome);
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(std::string(a.body.begin(), a.body.end()), "failed to acquire webview reference");
}

TEST(SchemeRequestTest, CommandFromUri) {
  using bridge::command_from_uri;
  // Decoding restores the separators: %3A is a colon and %7C a vertical bar.
  EXPECT_EQ(command_from_uri("ipc://localhost/plugin%3Afs%7Cread_file"), "plugin:fs|read_file");
  EXPECT_EQ(command_from_uri("ipc://localhost/get_version?x=1#y"), "get_version");
  // An escape with a single hex digit is not complete, so "%2" stays as written while "%20"
  // becomes a space.
  EXPECT_EQ(command_from_uri("ipc://localhost/a%20b%2"), "a b%2");
  EXPECT_EQ(command_from_uri("ipc://localhost/%FFx"), "\xEF\xBF\xBDx");
  // A URI without a path gives an empty command name rather than an error.
  EXPECT_EQ(command_from_uri("ipc://localhost"), "");
  EXPECT_EQ(command_from_uri("ipc://localhost/%E4%B8%AD"), "\xE4\xB8\xAD");
}

}  // namespace
}  // namespace orvel::test

/*
 * Checks the text of the rendered page scripts without running it. The helper rendered fills the
 * transport with a fixed key and passes it on with the plugin bodies; the result is five bridge
 * scripts followed by one wrapped script for each body that is not empty. The tests look at
 * positions in that list, so a script added to the front shifts the indexes used here.
 */
#include "shell/scripts/page_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/scripts/embedded_js.h"
#include "tests/unit/scripts/program_scripts.h"

namespace orvel::scripts {
namespace {

// Full of punctuation but without quotes or a backslash, so its JSON form is the same text in
// quotes and the tests can build the expected literal by joining strings.
const LaunchKey kKey = LaunchKey::from_text("0aZ.-:+=^!/*?&<>()[]");

// Moves on by one character after a match, so overlapping matches count too: aa occurs twice in
// aaa.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> rendered(
    const std::vector<std::string_view>& plugins = program_page_scripts()) {
  auto transport = render_transport(kKey);
  EXPECT_TRUE(transport);
  auto scripts = render_page_scripts(*transport, plugins);
  EXPECT_TRUE(scripts) << scripts.error();
  return *scripts;
}

// Must match the renderer's wrapper to the space, since the tests compare whole scripts with it.
std::string wrapped(std::string_view body) {
  return "(function () { " + std::string(body) + " })();";
}

TEST(PageScripts, OrderAndCount) {
  const auto scripts = rendered();
  ASSERT_EQ(scripts.size(), 12u);
  EXPECT_EQ(scripts[0], js::message_shim);
  EXPECT_EQ(scripts[1], js::marker);
  EXPECT_NE(scripts[2].find("const __ORVEL_INVOKE_KEY__"), std::string::npos);
  EXPECT_NE(scripts[3].find("'metadata'"), std::string::npos);
  // The init bundle holds its pieces in order inside one function scope.
  const std::string& bundle = scripts[4];
  EXPECT_TRUE(bundle.starts_with("(function () {\n"));
  EXPECT_TRUE(bundle.ends_with("})();\n"));
  std::size_t last = 0;
  // Each mark must be first found after the one before it, so naming a later piece's mark in an
  // earlier piece would fail here too.
  for (const char* mark : {"'__ORVEL_PATTERN__'", "'ipc'", "'invoke'",
                           "'__internal_unstable_listeners_function_id__'"}) {
    const auto at = bundle.find(mark);
    ASSERT_NE(at, std::string::npos) << mark;
    EXPECT_GT(at, last) << mark;
    last = at;
  }
  // Plugin scripts in registry order: shell, dialog, opener, path, event, window, webview.
  const std::vector<std::string_view> bodies = {
      js::shell_link_clicks, js::dialog,      js::opener_link_clicks, js::path,
      js::event_unlisten,    js::window_drag, js::webview_print};
  // The seven bodies take places 5 to 11. The clipboard-manager, fs and http plugins have no body
  // and leave no gap.
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string& s = scripts[5 + i];
    EXPECT_TRUE(s.starts_with("(function () { ")) << i;
    EXPECT_TRUE(s.ends_with(" })();")) << i;
    // The path body is a template filled while rendering, so it differs from its source; its
    // filled values are checked at place 8, which is 5 + 3.
    if (bodies[i] != js::path) {
      EXPECT_EQ(s, wrapped(bodies[i])) << i;
    }
  }
  EXPECT_NE(scripts[8].find(R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"),
            std::string::npos);
}

TEST(PageScripts, PluginScriptsFollowTheRegistryOrder) {
  // Two of the five bodies are empty, which leaves 5 + 3 = 8 scripts in the order given.
  const auto scripts = rendered({js::webview_print, {}, js::shell_link_clicks, {}, js::path});
  ASSERT_EQ(scripts.size(), 8u);
  EXPECT_EQ(scripts[5], wrapped(js::webview_print));
  EXPECT_EQ(scripts[6], wrapped(js::shell_link_clicks));
  EXPECT_NE(scripts[7].find("'path'"), std::string::npos);
  EXPECT_EQ(rendered({}).size(), 5u);
}

TEST(PageScripts, KeyOnlyInsideTheTransportScope) {
  const auto scripts = rendered();
  // Exactly one occurrence in the transport and none elsewhere: a second copy, even inside the
  // transport, fails.
  for (std::size_t i = 0; i < scripts.size(); ++i)
    EXPECT_EQ(count(scripts[i], kKey.text()), i == kTransportIndex ? 1u : 0u) << i;
  const std::string& transport = scripts[kTransportIndex];
  const auto scope = transport.find("(function () {");
  const auto key =
      transport.find("const __ORVEL_INVOKE_KEY__ = JSON.parse('\"" + kKey.text() + "\"');");
  ASSERT_NE(scope, std::string::npos);
  ASSERT_NE(key, std::string::npos);
  // The constant must come after the function opens, and the script must end with that function's
  // close; a key declared at the top level would be visible to other scripts on the page.
  EXPECT_LT(scope, key);
  EXPECT_TRUE(transport.ends_with("})();\n"));
}

TEST(PageScripts, MetadataLabelsArePlainLiterals) {
  PageScriptSettings s;
  s.window_label = "w\"1";
  s.webview_label = "v'2";
  // An empty transport will do, because just the metadata at index 3 is read.
  auto scripts = render_page_scripts("", std::vector<std::string_view>{}, s);
  ASSERT_TRUE(scripts);
  // Labels are written as double-quoted literals, so the double quote gains a backslash and the
  // apostrophe stays as it is.
  EXPECT_NE((*scripts)[3].find(R"(label: "w\"1")"), std::string::npos);
  EXPECT_NE((*scripts)[3].find(R"(label: "v'2")"), std::string::npos);
}

TEST(PageScripts, CoreValues) {
  PageScriptSettings s;
  auto pieces = render_init_pieces(s);
  ASSERT_TRUE(pieces);
  ASSERT_EQ(pieces->size(), 4u);
  EXPECT_NE((*pieces)[0].find(R"(JSON.parse('{"pattern":"brownfield"}'))"), std::string::npos);
  EXPECT_NE((*pieces)[2].find(R"(osName = JSON.parse('"macos"'))"), std::string::npos);
  EXPECT_NE((*pieces)[2].find(R"(protocolWord = JSON.parse('"http"'))"), std::string::npos);
  // The settings are otherwise unchanged, so this flag alone turns the protocol word from http
  // into https.
  s.use_https_scheme = true;
  EXPECT_NE((*render_init_pieces(s))[2].find(R"(JSON.parse('"https"'))"), std::string::npos);
}

}  // namespace
}  // namespace orvel::scripts

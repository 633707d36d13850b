#include "tests/unit/bridge/bridge_fixture.h"

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "shell/commands/shell_parts.h"
#include "src/lib/app.h"
#include "tests/unit/support/window_with_view.h"

namespace orvel::test {
namespace {

// The registry order of the program: its plugins as its builder adds them, then the shell's
// parts (the channel part last).
std::vector<std::string> registry_names() {
  // Only the names are copied out; the real plugins and parts are dropped on return, so none of
  // their commands can run in these tests.
  std::vector<std::string> names;
  const ShellBuilder builder = orvel::program::program_builder();
  for (const auto& p : builder.plugins()) names.push_back(p->name);
  for (const auto& p : create_shell_parts()) names.push_back(p->name);
  return names;
}

}  // namespace

BridgeTest::BridgeTest() { build(std::make_shared<AccessAuthority>(build_access_authority())); }

// The bridge was installed on the shell, so it goes first, whatever order the fields are declared
// in. build keeps the same order when it replaces them.
BridgeTest::~BridgeTest() { bridge_.reset(); }

void BridgeTest::build(std::shared_ptr<AccessAuthority> authority, const char* app_address) {
  bridge_.reset();
  shell_.reset();
  AppContext context;
  context.settings.frontend.release_address = Url::parse(app_address).value();
  context.access_authority = std::move(authority);

  // The program's commands as far as these tests need them; "answer" settles the call with the
  // form named in its body.
  auto take = [this](std::string plugin) {
    // The name is captured by copy because take's argument is gone by the time the command runs.
    return [this, plugin](CommandContext& c) -> CommandResult {
      // The call is moved, so the test finds the whole of it, body included, in taken_. An entry
      // there proves that the call got past the access check.
      taken_.push_back({plugin, std::move(c.call)});
      return Json(plugin.empty() ? Json(nullptr) : Json("taken"));
    };
  };
  CommandList handler = {
      {"get_version", RunMode::Main,
       [](CommandContext&) -> CommandResult { return Json("1.0.0"); }},
      {"download_file", RunMode::Main, take("")},
      {"echo", RunMode::Main, take("")},
      {"answer", RunMode::Main,
       [](CommandContext& c) -> CommandResult {
         // This throws for a body of raw bytes, so "answer" has to be called with JSON.
         const Json& body = std::get<Json>(c.call.body);
         const std::string form = body.value("form", "");
         // This form settles the call through the reply and then falls through to Deferred, which
         // adds no second answer. A missing or unknown form gets there with nothing delivered, so
         // its call stays pending.
         if (form == "json") c.reply.deliver(ResolvedJson{body.value("text", "")});
         if (form == "bytes") return body.at("bytes").get<Bytes>();
         if (form == "reject") return unexpected(body.at("value"));
         return Deferred{};
       }},
      {"later", RunMode::Main,
       [this](CommandContext& c) -> CommandResult {
         kept_.push_back(c.reply);
         return Deferred{};
       }},
  };
  shell_ = std::make_shared<Shell>(platform_, std::move(context), LaunchKey::from_text(kKey),
                                   std::move(handler));
  // fs takes the commands these tests call, the channel its fetch, webview one command.
  for (const std::string& plugin : registry_names()) {
    // A plugin that no branch below names is still added, with no commands, so the registry keeps
    // its full order.
    CommandList commands;
    if (plugin == "fs") {
      commands = {{"read_file", RunMode::Main, take(plugin)},
                  {"mkdir", RunMode::Main, take(plugin)},
                  // Routes a second call from inside the first, on the same thread.
                  {"exists", RunMode::Main, [this](CommandContext&) -> CommandResult {
                     // The path is "plugin:fs|read_file" percent-encoded. The answer tells whether
                     // the inner call finished before this handler returned.
                     auto inner = post("plugin%3Afs%7Cread_file", "{}");
                     return Json(inner->finished() ? "inner answered" : "inner pending");
                   }}};
    }
    if (plugin == "__ORVEL_CHANNEL__")
      commands = {{"fetch", RunMode::Main, take(plugin), AccessCheck::Exempt}};
    // Another exempt entry, and one of the channel's command name that is not exempt.
    if (plugin == "path") commands = {{"probe", RunMode::Main, take(plugin), AccessCheck::Exempt}};
    if (plugin == "webview")
      commands = {{"webview_size", RunMode::Main, take(plugin)},
                  {"fetch", RunMode::Main, take(plugin)}};
    shell_->add_plugin(make_plugin(plugin, std::move(commands)));
  }
  // Plugins are added before the start, and the bridge is in place before the first page opens, so
  // a call from that page finds it.
  shell_->start();
  bridge_ = CommandBridge::install(*shell_);
  const auto main = open_window_with_view(platform_, *shell_, "main", kPage);
  window_ = main.window;
  view_ = main.view;
}

platform::WebViewId BridgeTest::add_view(const std::string& label) {
  // view_ is left alone: post and message go on speaking for the main view.
  return open_window_with_view(platform_, *shell_, label, kPage).view;
}

platform::HeaderList BridgeTest::headers(const std::string& origin, const std::string& content_type,
                                         const std::string& key) {
  return {{"Content-Type", content_type},
          {"Orvel-Callback", "11"},
          {"Orvel-Error", "12"},
          {"Orvel-Invoke-Key", key},
          {"Origin", origin}};
}

std::shared_ptr<platform::HeadlessSchemeRequest> BridgeTest::post(const std::string& key_path,
                                                                  platform::HeaderList h,
                                                                  std::string body) {
  // key_path is used as it stands, so the caller must percent-encode it. The body is copied by
  // length and may hold NUL bytes.
  return platform_.inject_scheme_request(view_, "POST", "ipc://localhost/" + key_path, std::move(h),
                                         Bytes(body.begin(), body.end()));
}

void BridgeTest::message(const std::string& text, const std::string& frame_url, bool main_frame) {
  // A failed ASSERT leaves only this helper, and the test that called it goes on.
  ASSERT_TRUE(platform_.post_message("ipc", view_, frame_url, main_frame, text));
}

std::string BridgeTest::message_text(const std::string& cmd, const std::string& payload,
                                     const std::string& key) {
  // cmd and key are quoted and escaped by dump, but payload is pasted in raw: it must be JSON text
  // such as {}, and a plain word would spoil the whole message. The ids 21 and 22 differ from the
  // 11 and 12 of headers, which tells the two routes apart.
  return R"({"cmd":)" + Json(cmd).dump() + R"(,"callback":21,"error":22,"payload":)" + payload +
         R"(,"__ORVEL_INVOKE_KEY__":)" + Json(key).dump() + "}";
}

const std::vector<std::string>& BridgeTest::scripts() const {
  // This refers to the platform's own list and not a copy, so a test that compares before and
  // after has to note the size first.
  return platform_.webview(view_)->evaluated;
}

}  // namespace orvel::test

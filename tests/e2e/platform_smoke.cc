// A small program on the real platform layer, run by the end-to-end harness (suite "smoke"):
// one window like the program's "main", the standard menu bar, a secure "ipc" scheme that
// echoes, and the "ipc" message path answering into the main frame. The page's cases
// (pages/smoke/) and the shell cases (cases/smoke/) check the layer from both sides.
//
//   platform_smoke PORT CERT.pem
//
// loads https://localhost:PORT/smoke/index.html, trusting CERT.pem for "localhost".
//
// Scheme "ipc" (answers carry Access-Control-Allow-Origin "*" and expose the X- headers):
//   /echo     the body back, Content-Type as sent; X-Method, X-Origin, X-Length, X-Webview
//   /thread   the same, answered from a worker thread
//   /later?ms the same, answered from a worker thread after ms milliseconds
//   /drop     never answered: the request is let go without an answer
//   /sink     an empty answer; X-Length tells the length received
//   /bytes?n  n bytes (0, 1, ... 255, 0, ...)
// Messages (JSON {"id", "op", "arg"}) are answered with
//   window.__smoke_reply({id, text, frame_url, main_frame, result})
// ops: "echo", "clipboard-set" (arg: text), "clipboard-get", "clipboard-get-later" (answers
//      {after_return, text}), "open" (arg: path or URL),
//      "window-info" (what window_info, webview_bounds, monitors, cursor_position say),
//      "clipboard-clear", "clipboard-html" (arg: html; alt text "剪映 alt"),
//      "clipboard-image" (stores a 2 x 2 image and answers what reads back), "reveal",
//      "open-with" (arg through xdg-open as a named program),
//      "dialog" (arg "ask|save|open KEY": shows it, titled "smoke-WHAT-ID", and presses KEY in
//      it like a user; KEY "none" leaves it open, titled "smoke-WHAT-held"), "press" (arg "TITLE
//      KEY"), "second-window" (a window with a pending request and an open dialog, then destroyed),
//      "thread-eval" (the reply is evaluated from a worker thread via post_to_main),
//      "page-dialog" (a window whose page reloads itself once: its first document opens a
//      dialog "smoke-page-dialog" for the page, which its end closes as the shell does; answers
//      {dialog: the answer it got, documents: documents ended}, then the window goes).
// stderr: "smoke: nav <button> <down|up> ..." for the back/forward mouse buttons,
//         "smoke: menu <id>" for custom menu items.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "shell/app/default_menu.h"
#include "shell/platform/platform.h"
#include "shell/support/base/ascii.h"

using namespace orvel::platform;

extern char** environ;

namespace {

using Json = nlohmann::json;

// A JSON string literal; bytes that are not UTF-8 become U+FFFD.
// A 400 x 300 window "smoke-LABEL" with one web view on `url`.
orvel::Expected<std::pair<WindowId, WebViewId>> open_small_window(Platform& platform,
                                                                  const std::string& label,
                                                                  const std::string& url) {
  WindowDesc desc;
  desc.label = label;
  desc.title = "smoke-" + label;
  desc.width = 400;
  desc.height = 300;
  auto window = platform.create_window(desc);
  if (!window) return orvel::unexpected(window.error());
  WebViewDesc view;
  view.label = label;
  view.url = url;
  auto created = platform.create_webview(*window, view);
  if (!created) return orvel::unexpected(created.error());
  return std::pair{*window, *created};
}

std::string json_string(const std::string& s) {
  return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string header(const HeaderList& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (orvel::ascii_iequals(key, name)) return value;
  }
  return {};
}

// The program's default menu, with an item of the smoke program's own in Help, reported through
// on_menu_action.
MenuDesc smoke_menu(const std::string& name) {
  MenuDesc menu = orvel::default_menu(name, "1.0.0");
  MenuItemDesc custom;
  custom.id = "smoke-custom";
  custom.text = "Smoke && &Mirrors";
  custom.accelerator = "Cmd+Shift+K";
  custom.action = MenuAction::Custom;
  for (MenuItemDesc& top : menu.menus) {
    if (top.id == orvel::kHelpMenuId) top.submenu.push_back(custom);
  }
  return menu;
}

std::string rect_json(const PixelRect& r) {
  return "{\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) +
         ",\"width\":" + std::to_string(r.width) + ",\"height\":" + std::to_string(r.height) + "}";
}

// What the platform tells of the window holding this web view, of the view and the screen.
std::string window_info_json(Platform& platform, WebViewId view) {
  WindowId window = 0;
  for (WindowId id = 1; id < 16 && window == 0; ++id) {
    auto info = platform.window_info(id);
    if (info && info->label == "main") window = id;
  }
  auto info = platform.window_info(window);
  auto bounds = platform.webview_bounds(view);
  auto monitors = platform.monitors();
  if (!info || !bounds || monitors.empty()) return "null";
  auto [cx, cy] = platform.cursor_position();
  return "{\"label\":" + json_string(info->label) + ",\"title\":" + json_string(info->title) +
         ",\"scale\":" + std::to_string(info->scale_factor) +
         ",\"inner\":" + rect_json(info->inner) + ",\"outer\":" + rect_json(info->outer) +
         ",\"visible\":" + (info->visible ? "true" : "false") +
         ",\"resizable\":" + (info->resizable ? "true" : "false") +
         ",\"fullscreen\":" + (info->fullscreen ? "true" : "false") +
         ",\"monitor\":" + (info->monitor ? rect_json(info->monitor->bounds) : "null") +
         ",\"monitors\":" + std::to_string(monitors.size()) + ",\"webview\":" + rect_json(*bounds) +
         ",\"cursor\":[" + std::to_string(cx) + "," + std::to_string(cy) + "]}";
}

// Runs a program with arguments (no shell); true when it exits with status 0.
bool run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;  // its complaints are not the program's
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (failed != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Like a user: once the window with this title shows, focuses it and presses the key, again
// while the window stays (a key can arrive before the dialog is ready for it).
void press_key_in(const std::string& title, const std::string& key) {
  std::thread([title, key] {
    const std::string pattern = "^" + title + "$";
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (!run_program({"xdotool", "search", "--sync", "--onlyvisible", "--name", pattern,
                        "windowfocus", "--sync"})) {
        return;  // gone
      }
      // To the focused window, named nowhere, so that press and release both go through XTEST:
      // a release sent to a window the press has just closed fails and leaves the key down.
      run_program({"xdotool", "key", "--clearmodifiers", key});
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      if (!run_program({"xdotool", "search", "--onlyvisible", "--name", pattern})) return;
    }
  }).detach();
}

void answer(const std::shared_ptr<SchemeRequest>& request, std::vector<std::uint8_t> body,
            std::optional<std::size_t> received = std::nullopt) {
  std::string type = header(request->headers(), "Content-Type");
  HeaderList headers = {
      {"Content-Type", type.empty() ? "application/octet-stream" : type},
      {"Access-Control-Allow-Origin", "*"},
      {"Access-Control-Expose-Headers", "X-Method, X-Origin, X-Length, X-Webview"},
      {"X-Method", request->method()},
      {"X-Origin", header(request->headers(), "Origin")},
      {"X-Length", std::to_string(received.value_or(body.size()))},
      {"X-Webview", std::to_string(request->webview())},
  };
  request->finish(200, std::move(headers), std::move(body));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT CERT.pem\n", argv[0]);
    return 2;
  }
  const std::string port = argv[1];
  std::ifstream cert_file(argv[2]);
  std::stringstream pem;
  pem << cert_file.rdbuf();

  auto created = create_system_platform();
  if (!created) {
    std::fprintf(stderr, "smoke: %s\n", created.error().c_str());
    return 1;
  }
  Platform& platform = **created;
  if (auto ok = platform.allow_tls_certificate_pem(pem.str(), "localhost"); !ok) {
    std::fprintf(stderr, "smoke: certificate: %s\n", ok.error().c_str());
    return 1;
  }

  platform.register_scheme("ipc", true, [](std::shared_ptr<SchemeRequest> request) {
    std::vector<std::uint8_t> body = request->take_body();
    const std::string& uri = request->uri();
    if (uri.find("/drop") != std::string::npos) return;  // never answered
    if (uri.find("/sink") != std::string::npos) {
      answer(request, {}, body.size());
      return;
    }
    if (auto at = uri.find("/bytes?"); at != std::string::npos) {
      std::vector<std::uint8_t> out(std::strtoul(uri.c_str() + at + 7, nullptr, 10));
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
      answer(request, std::move(out));
      return;
    }
    if (uri.find("/thread") != std::string::npos || uri.find("/later") != std::string::npos) {
      int delay = 0;
      if (auto q = uri.find("?"); q != std::string::npos) delay = std::atoi(uri.c_str() + q + 1);
      std::thread([request, body = std::move(body), delay]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        answer(request, std::move(body));
      }).detach();
      return;
    }
    answer(request, std::move(body));
  });

  WindowId main_window = 0;
  int destroyed = 0;
  // The web view of "page-dialog" and what happened to its documents (main thread).
  struct PageDialog {
    WindowId window = 0;
    WebViewId view = 0;
    int documents = 0;
    int answer = -1;
    std::function<void(const std::string&)> reply_with;
  };
  auto page_dialog = std::make_shared<PageDialog>();
  // A page of pages/remote/ on the second origin.
  const auto remote_page = [&port](const std::string& name) {
    return "https://localhost:" + std::to_string(std::stoi(port) + 1) + "/remote/" + name;
  };
  platform.register_message_handler("ipc", [&platform, &destroyed, page_dialog,
                                            remote_page](const ScriptMessage& message) {
    const Json in = Json::parse(message.text.value_or(""), nullptr, false);
    auto field = [&in](const char* name) -> std::string {
      if (!in.is_object() || !in.contains(name)) return {};
      return in[name].is_string() ? in[name].get<std::string>() : in[name].dump();
    };
    const std::string id = in.is_object() && in.contains("id") ? in["id"].dump() : "";
    const std::string op = field("op");
    const std::string arg = field("arg");
    std::string result = "null";
    // For the ops that answer later, from a callback of the platform.
    auto reply_with = [&platform, view = message.webview, id](const std::string& value) {
      platform.evaluate_script(view,
                               "window.__smoke_reply({id: " + id + ", result: " + value + "})");
    };
    if (op == "clipboard-set") {
      platform.set_clipboard_text(arg);
    } else if (op == "clipboard-get") {
      platform.read_clipboard_text([reply_with](std::optional<std::string> got) {
        reply_with(got ? json_string(*got) : "null");
      });
      return;
    } else if (op == "clipboard-get-later") {
      // Whether the answer came inside the call (a loop of its own) or after it returned.
      auto returned = std::make_shared<bool>(false);
      platform.read_clipboard_text([reply_with, returned](std::optional<std::string> got) {
        reply_with(std::string("{\"after_return\":") + (*returned ? "true" : "false") +
                   ",\"text\":" + (got ? json_string(*got) : "null") + "}");
      });
      *returned = true;
      return;
    } else if (op == "clipboard-clear") {
      platform.clear_clipboard();
    } else if (op == "clipboard-html") {
      auto ok = platform.set_clipboard_html(arg, std::string("剪映 alt"));
      result = ok ? "\"ok\"" : json_string(ok.error());
    } else if (op == "clipboard-image") {
      RgbaImage image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}};
      if (auto ok = platform.set_clipboard_image(image); !ok) {
        result = json_string(ok.error());
      } else {
        platform.read_clipboard_image([reply_with](ClipboardImageRead back) {
          if (!back) return reply_with(json_string(back.error()));
          if (!*back) return reply_with("null");
          const RgbaImage& got = **back;
          std::string out = "[" + std::to_string(got.width) + "," + std::to_string(got.height);
          for (auto b : got.rgba) out += "," + std::to_string(b);
          reply_with(out + "]");
        });
        return;
      }
    } else if (op == "reveal") {
      platform.reveal_in_folder(arg, [reply_with](orvel::Status<> ok) {
        reply_with(ok ? "\"ok\"" : json_string(ok.error()));
      });
      return;
    } else if (op == "open-with") {
      auto ok = platform.launcher()->open_with_program(arg, {"xdg-open"});
      result = ok ? "\"ok\"" : json_string(ok.error());
    } else if (op == "press") {
      // arg "TITLE KEY": presses KEY in the window of that title, like a user.
      press_key_in(arg.substr(0, arg.rfind(' ')), arg.substr(arg.rfind(' ') + 1));
    } else if (op == "dialog") {
      // arg: what to show and which key answers it, e.g. "ask Return".
      const std::string what = arg.substr(0, arg.find(' '));
      const std::string key = arg.substr(arg.find(' ') + 1);
      const std::string title = "smoke-" + what + "-" + (key == "none" ? "held" : id);
      if (what == "ask") {
        MessageDialogDesc desc{title, "Proceed?", DialogKind::Warning, {"Yes_1", "No"}};
        platform.show_message_dialog(desc, [reply_with](int b) { reply_with(std::to_string(b)); });
      } else {
        std::filesystem::create_directories("/tmp/orvel-e2e-dialog");
        std::ofstream("/tmp/orvel-e2e-dialog/pick.txt") << "x";
        FileDialogDesc desc;
        desc.title = title;
        desc.save = what == "save";
        desc.default_path =
            desc.save ? "/tmp/orvel-e2e-dialog/new name.txt" : "/tmp/orvel-e2e-dialog/pick.txt";
        desc.filters = {{"Text", {"txt"}}};
        platform.show_file_dialog(desc, [reply_with](FileDialogResult r) {
          std::string out = "null";
          if (r) {
            out = "[";
            for (const auto& path : *r) out += (out.size() > 1 ? "," : "") + json_string(path);
            out += "]";
          }
          reply_with(out);
        });
      }
      if (key != "none") return press_key_in(title, key);
      // Left open for the page, which has it answered later; it learns that showing returned.
      platform.evaluate_script(message.webview, "window.__smoke_dialog_shown = true");
      return;
    } else if (op == "second-window") {
      // A second window whose page starts a slow scheme request and which holds an open
      // dialog; both outlive the window, whose end must drop them quietly.
      auto opened = open_small_window(platform, "second", remote_page("fetch.html"));
      if (!opened) return reply_with(json_string(opened.error()));
      const auto [window, view] = *opened;
      auto dialog_answer = std::make_shared<int>(-1);
      MessageDialogDesc dialog{"smoke-orphan", "left open", DialogKind::Info, {"A", "B"}, window};
      platform.show_message_dialog(dialog, [dialog_answer](int b) { *dialog_answer = b; });
      const int destroyed_before = destroyed;
      std::thread([&platform, &destroyed, window, view, dialog_answer, reply_with,
                   destroyed_before] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        platform.post_to_main([&platform, window] { platform.destroy_window(window); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the answer came and went
        platform.post_to_main(
            [&platform, &destroyed, view, dialog_answer, reply_with, destroyed_before] {
              platform.evaluate_script(view, "1");  // a gone web view: nothing happens
              reply_with("{\"dialog\":" + std::to_string(*dialog_answer) +
                         ",\"view_exists\":" + (platform.webview_exists(view) ? "true" : "false") +
                         ",\"destroyed\":" + std::to_string(destroyed - destroyed_before) + "}");
            });
      }).detach();
      return;
    } else if (op == "page-dialog") {
      // The window and its web view exist before the first document ends (a callback).
      *page_dialog = PageDialog{0, 0, 0, -1, reply_with};
      auto opened = open_small_window(platform, "page", remote_page("reload_once.html"));
      if (!opened) return reply_with(json_string(opened.error()));
      std::tie(page_dialog->window, page_dialog->view) = *opened;
      return;
    } else if (op == "window-info") {
      result = window_info_json(platform, message.webview);
    } else if (op == "open") {
      auto opened = platform.launcher()->open_with_system(arg);
      result = opened ? "\"ok\"" : json_string(opened.error());
    }
    std::string reply =
        "window.__smoke_reply({id: " + (id.empty() ? "null" : id) +
        ", text: " + (message.text ? json_string(std::string(*message.text)) : "null") +
        ", frame_url: " + json_string(message.frame_url) +
        ", main_frame: " + (message.main_frame ? "true" : "false") + ", result: " + result + "})";
    if (op == "thread-eval") {
      std::thread([&platform, view = message.webview, reply] {
        platform.post_to_main([&platform, view, reply] { platform.evaluate_script(view, reply); });
      }).detach();
      return;
    }
    platform.evaluate_script(message.webview, reply);
  });

  Callbacks callbacks;
  callbacks.on_window_destroyed = [&platform, &main_window, &destroyed](WindowId window) {
    ++destroyed;
    if (window == main_window) platform.quit(0);
  };
  // The first document of "page-dialog" opens a dialog for its page; the document's end closes
  // it (the shell's part), which answers as dismissed; then the window goes.
  callbacks.on_document_ended = [&platform, page_dialog](WebViewId view) {
    PageDialog& p = *page_dialog;
    if (view == 0 || view != p.view) return;
    ++p.documents;
    if (p.documents == 1) {
      MessageDialogDesc dialog{"smoke-page-dialog",
                               "open for the page",
                               DialogKind::Info,
                               {"A", "B", "C"},
                               p.window,
                               view};
      platform.show_message_dialog(dialog, [page_dialog](int b) { page_dialog->answer = b; });
      return;
    }
    platform.dismiss_page(view);
    std::thread([&platform, page_dialog] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      platform.post_to_main([&platform, page_dialog] {
        PageDialog& q = *page_dialog;
        if (q.view == 0) return;
        q.reply_with("{\"dialog\":" + std::to_string(q.answer) +
                     ",\"documents\":" + std::to_string(q.documents) + "}");
        platform.destroy_window(q.window);
        q.view = 0;
      });
    }).detach();
  };
  // The platform only reports a chosen item; this program stands in for the shell and carries
  // out the ones its cases choose: its own item, Close Window and Quit.
  callbacks.on_menu_action = [&platform](WindowId window, MenuAction action,
                                         const std::string& id) {
    if (action == MenuAction::Custom) std::fprintf(stderr, "smoke: menu %s\n", id.c_str());
    if (action == MenuAction::CloseWindow) platform.close_window(window);
    if (action == MenuAction::Quit) platform.quit(0);
  };
  callbacks.on_nav_button_event = [](const NavButtonEvent& e) {
    std::fprintf(stderr, "smoke: nav %d %s buttons=%u clicks=%d x=%.0f y=%.0f\n", e.button,
                 e.pressed ? "down" : "up", e.buttons, e.click_count, e.x, e.y);
  };
  platform.set_callbacks(callbacks);

  const std::string name = "沃恩剪映小助手";
  platform.set_menu_bar(smoke_menu(name));
  WindowDesc window;
  window.label = "main";
  window.title = "沃恩-剪映小助手";
  window.width = 1366;
  window.height = 768;
  window.center = true;
  auto win = platform.create_window(window);
  if (!win) {
    std::fprintf(stderr, "smoke: %s\n", win.error().c_str());
    return 1;
  }
  main_window = *win;
  WebViewDesc view;
  view.label = "main";
  view.url = "https://localhost:" + port + "/smoke/index.html";
  view.user_scripts = {"window.__smoke_scripts = ['one'];", "window.__smoke_scripts.push('two');"};
  if (auto v = platform.create_webview(*win, view); !v) {
    std::fprintf(stderr, "smoke: %s\n", v.error().c_str());
    return 1;
  }
  platform.run();
  return platform.exit_code();
}

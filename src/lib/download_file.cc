#include "src/lib/download_file.h"

#include <memory>
#include <string>
#include <utility>

#include "shell/support/http/status.h"
#include "shell/support/tasks/task_runtime.h"
#include "src/lib/write_whole_file.h"

namespace orvel::program {
namespace {

using orvel::http::Body;
using orvel::http::HttpError;
using orvel::http::HttpResponse;

orvel::CommandResult reject(std::string text) {
  return orvel::unexpected(orvel::Json(std::move(text)));
}

std::string format_message(std::string_view prefix, const std::string& detail) {
  std::string text(prefix);
  text += detail;
  return text;
}

// What the download keeps from one step to the next.
struct Download {
  orvel::CommandReply reply;
  std::string path;
};

void refuse(Download& d, const std::string& text) {
  const orvel::CommandReply reply = std::move(d.reply);
  d.path.clear();
  reply.refuse(text);
}

// Blocking thread: the checked body goes to the file. The body and the path are released
// before the answer.
void store(Download d, Body body) {
  auto owned = std::make_shared<Body>(std::move(body));
  orvel::TaskRuntime::shared().spawn_blocking(
      [d = std::make_shared<Download>(std::move(d)), owned]() mutable {
        auto written = write_whole_file(d->path, owned->bytes());
        owned.reset();
        if (!written) return refuse(*d, format_message("写入文件失败: ", written.error()));
        const orvel::CommandReply reply = std::move(d->reply);
        d.reset();
        reply.resolve_value(orvel::Json(nullptr));
      });
}

// Network thread: the whole body has arrived, or reading it failed.
void body_arrived(Download d, std::optional<std::uint64_t> announced,
                  orvel::Expected<Body, HttpError> body) {
  if (!body) return refuse(d, format_message("读取响应体失败: ", body.error().to_string()));
  if (body->empty()) return refuse(d, "下载内容为空");
  if (announced && *announced != body->size()) {
    const std::string text = "下载长度不一致：Content-Length 为 " + std::to_string(*announced) +
                             "，实际下载 " + std::to_string(body->size()) + " 字节";
    body = Body();
    return refuse(d, text);
  }
  store(std::move(d), std::move(*body));
}

// Network thread: the final response head has arrived, or sending failed.
void head_arrived(Download d, orvel::Expected<HttpResponse, HttpError> sent) {
  if (!sent) return refuse(d, format_message("请求失败: ", sent.error().to_string()));
  std::uint16_t status = sent->status();
  if (static_cast<std::uint16_t>(status - 200) > 99) {
    { const HttpResponse unread = std::move(*sent); }  // the body is not read
    return refuse(d, format_message("HTTP 状态码错误: ", orvel::http::status_text(status)));
  }
  // Taken before the body is read.
  std::optional<std::uint64_t> announced = sent->announced_length();
  auto response = std::make_shared<HttpResponse>(std::move(*sent));
  response->collect_body([d = std::move(d), announced, response](auto body) mutable {
    response.reset();
    body_arrived(std::move(d), announced, std::move(body));
  });
}

}  // namespace

orvel::CommandResult download_file(const orvel::ArgReader& args, orvel::CommandReply reply) {
  return download_file(args, std::move(reply), orvel::http::ClientOptions{});
}

orvel::CommandResult download_file(const orvel::ArgReader& args, orvel::CommandReply reply,
                                   orvel::http::ClientOptions options) {
  auto url = args.required<std::string>("url");
  if (!url) return reject(std::move(url).error());
  auto path = args.required<std::string>("path");
  if (!path) return reject(std::move(path).error());

  auto client = orvel::http::HttpClient::create(std::move(options));
  if (!client) return reject(format_message("创建 HTTP 客户端失败: ", client.error().to_string()));
  client->get(*url).send([d = Download{std::move(reply), std::move(*path)}](auto sent) mutable {
    head_arrived(std::move(d), std::move(sent));
  });
  return orvel::Deferred{};
}

}  // namespace orvel::program

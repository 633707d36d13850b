#include "src/lib/download_file.h"

#include <string>
#include <utility>

#include "shell/support/http/client.h"
#include "shell/support/http/status.h"
#include "src/lib/write_whole_file.h"

namespace orvel::program {
namespace {

orvel::CommandResult reject(std::string text) {
  return orvel::unexpected(orvel::Json(std::move(text)));
}

std::string format_message(std::string_view prefix, const std::string& detail) {
  std::string text(prefix);
  text += detail;
  return text;
}

// Everything the task owns (client, response, body) lives inside this function, so it is all
// released before the caller delivers the outcome.
orvel::CommandResult fetch_and_store(const std::string& url, const std::string& path,
                                     orvel::http::ClientOptions options) {
  auto client = orvel::http::HttpClient::create(std::move(options));
  if (!client) return reject(format_message("创建 HTTP 客户端失败: ", client.error().to_string()));

  auto response = client->get(url).send();
  if (!response) return reject(format_message("请求失败: ", response.error().to_string()));

  std::uint16_t status = response->status();
  if (static_cast<std::uint16_t>(status - 200) > 99) {
    return reject(format_message("HTTP 状态码错误: ", orvel::http::status_text(status)));
  }

  std::optional<std::uint64_t> announced = response->announced_length();
  auto body = response->collect_body();
  if (!body) return reject(format_message("读取响应体失败: ", body.error().to_string()));

  if (body->empty()) return reject("下载内容为空");
  if (announced && *announced != body->size()) {
    return reject("下载长度不一致：Content-Length 为 " + std::to_string(*announced) +
                  "，实际下载 " + std::to_string(body->size()) + " 字节");
  }

  auto written = write_whole_file(path, body->bytes());
  if (!written) return reject(format_message("写入文件失败: ", written.error()));
  return orvel::Json(nullptr);
}

}  // namespace

orvel::CommandResult download_file(const orvel::ArgReader& args) {
  return download_file(args, orvel::http::ClientOptions{});
}

orvel::CommandResult download_file(const orvel::ArgReader& args,
                                   orvel::http::ClientOptions options) {
  auto url = args.required<std::string>("url");
  if (!url) return reject(std::move(url).error());
  auto path = args.required<std::string>("path");
  if (!path) return reject(std::move(path).error());
  return fetch_and_store(*url, *path, std::move(options));
}

}  // namespace orvel::program

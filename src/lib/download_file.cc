#include "src/lib/download_file.h"

#include <memory>
#include <string>
#include <utility>

#include "shell/plugins/fs/replace_file.h"
#include "shell/support/base/os_error.h"
#include "shell/support/http/status.h"
#include "shell/support/tasks/task_runtime.h"
#include "src/lib/write_whole_file.h"

namespace orvel::program {
namespace {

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

// What the download keeps from one step to the next. The body goes to a spool file as it
// arrives, so the download holds at most one piece of it in memory whatever its length; the
// file at `path` is replaced from the spool once the whole body has arrived and passed the
// checks.
struct Download {
  orvel::CommandReply reply;
  std::string path;
  std::optional<std::uint64_t> announced;
  std::unique_ptr<HttpResponse> response;
  orvel::UniqueFd spool;
  std::uint64_t received = 0;
};
using DownloadPtr = std::shared_ptr<Download>;

// Any thread. Answers once and releases the response, the spool and the path first.
void refuse(const DownloadPtr& d, const std::string& text) {
  const orvel::CommandReply reply = std::move(d->reply);
  d->response.reset();
  d->spool.reset();
  d->path.clear();
  reply.refuse(text);
}

void next_piece(const DownloadPtr& d);

// Blocking thread: the whole body has arrived in the spool.
void store(const DownloadPtr& d) {
  d->response.reset();
  if (d->received == 0) return refuse(d, "下载内容为空");
  if (d->announced && *d->announced != d->received) {
    return refuse(d, "下载长度不一致：Content-Length 为 " + std::to_string(*d->announced) +
                         "，实际下载 " + std::to_string(d->received) + " 字节");
  }
  auto written = write_whole_file_from(d->path, d->spool.get(), d->received);
  if (!written) return refuse(d, format_message("写入文件失败: ", written.error()));
  const orvel::CommandReply reply = std::move(d->reply);
  d->spool.reset();
  reply.resolve_value(orvel::Json(nullptr));
}

// Blocking thread: one piece goes to the spool, then the next is asked for.
void spool_piece(const DownloadPtr& d, const orvel::Bytes& piece) {
  if (int err = orvel::fs::write_all_at(d->spool.get(), piece, d->received)) {
    return refuse(d, format_message("写入文件失败: ", os_error_text(err)));
  }
  d->received += piece.size();
  next_piece(d);
}

// Any thread: asks for the next piece of the body; the answer comes on the network thread.
void next_piece(const DownloadPtr& d) {
  d->response->next_chunk_unchecked(
      [d](orvel::Expected<std::optional<orvel::Bytes>, HttpError> piece) {
        if (!piece) return refuse(d, format_message("读取响应体失败: ", piece.error().to_string()));
        auto& runtime = orvel::TaskRuntime::shared();
        if (!*piece) return runtime.spawn_blocking([d] { store(d); });
        runtime.spawn_blocking([d, bytes = std::move(**piece)]() { spool_piece(d, bytes); });
      });
}

// Network thread: the final response head has arrived, or sending failed.
void head_arrived(const DownloadPtr& d, orvel::Expected<HttpResponse, HttpError> sent) {
  if (!sent) return refuse(d, format_message("请求失败: ", sent.error().to_string()));
  std::uint16_t status = sent->status();
  if (static_cast<std::uint16_t>(status - 200) > 99) {
    { const HttpResponse unread = std::move(*sent); }  // the body is not read
    return refuse(d, format_message("HTTP 状态码错误: ", orvel::http::status_text(status)));
  }
  // Taken before the body is read.
  d->announced = sent->announced_length();
  d->response = std::make_unique<HttpResponse>(std::move(*sent));
  orvel::TaskRuntime::shared().spawn_blocking([d] {
    auto spool = open_spool(d->path, d->announced.value_or(0));
    if (!spool) return refuse(d, format_message("写入文件失败: ", spool.error()));
    d->spool = std::move(*spool);
    next_piece(d);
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
  auto d = std::make_shared<Download>(Download{std::move(reply), std::move(*path)});
  client->get(*url).send([d](auto sent) { head_arrived(d, std::move(sent)); });
  return orvel::Deferred{};
}

}  // namespace orvel::program

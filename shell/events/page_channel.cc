#include "shell/events/page_channel.h"

#include <atomic>

#include "shell/core/command_list.h"
#include "shell/core/shell.h"
#include "shell/events/channel_scripts.h"
#include "shell/events/id_counter.h"
#include "shell/events/pending_channel_data.h"
#include "shell/support/base/decimal.h"

namespace orvel {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// Main thread: whether the web view still shows the channel's document and can take a script.
bool page_alive(Shell& shell, WebViewId view, std::uint64_t document) {
  return shell.webview(view) != nullptr && shell.platform().webview_exists(view) &&
         (document == 0 || shell.document_of(view) == document);
}

}  // namespace

std::string channel_limit_text(std::size_t limit) {
  return "channel data limit reached: the page has not taken " + std::to_string(limit) +
         " bytes sent to it earlier";
}

struct PageChannel::State {
  std::weak_ptr<Shell> shell;
  WebViewId view = 0;
  std::uint64_t document = 0;
  CallbackId callback = 0;
  IdCounter index;
  std::atomic<bool> gone{false};

  // The last copy of the channel and every message posted with it are gone: the end message
  // goes after them. Its failure is ignored.
  ~State() {
    auto owner = shell.lock();
    if (!owner) return;
    owner->post_to_main([weak = shell, view = view, document = document,
                         script = channel_end_script(callback, index.peek())] {
      if (auto s = weak.lock(); s && page_alive(*s, view, document))
        s->platform().evaluate_script(view, script);
    });
  }
};

namespace {

// One message on its way to the main thread. Its bytes stay counted until it has been handed
// over (or parked, when the entry takes them over), also when the post is dropped unrun.
struct Outgoing {
  ChannelBody body;
  std::uint32_t index = 0;
  std::size_t counted = 0;
  Outgoing(ChannelBody b, std::uint32_t i, std::size_t n)
      : body(std::move(b)), index(i), counted(n) {}
  Outgoing(const Outgoing&) = delete;
  Outgoing& operator=(const Outgoing&) = delete;
  ~Outgoing() {
    if (counted != 0) pending_channel_data().release(counted);
  }
};

}  // namespace

PageChannel::PageChannel(std::weak_ptr<Shell> shell, WebViewId view, CallbackId callback,
                         std::uint64_t document)
    : state_(std::make_shared<State>()) {
  state_->shell = std::move(shell);
  state_->view = view;
  state_->document = document;
  state_->callback = callback;
}

CallbackId PageChannel::id() const { return state_->callback; }
WebViewId PageChannel::webview() const { return state_->view; }

namespace {

// Main thread: hands one message to the page, inline or parked. A web view or document that has
// gone marks the channel, so that the sender hears of it at its next message.
template <class StatePtr>
void deliver(Shell& shell, const StatePtr& state, Outgoing& out) {
  if (!page_alive(shell, state->view, state->document)) {
    state->gone = true;
    return;
  }
  std::string script;
  if (const auto* json = std::get_if<JsonText>(&out.body);
      json != nullptr && json->text.size() <= kInlineJsonLimit) {
    script = channel_json_script(state->callback, json->text, out.index);
  } else if (const auto* bytes = std::get_if<Bytes>(&out.body);
             bytes != nullptr && bytes->size() <= kInlineBytesLimit) {
    script = channel_bytes_script(state->callback, *bytes, out.index);
  } else {
    // The parked entry keeps the bytes counted until the page fetches it.
    out.counted = 0;
    const std::uint32_t data_id = pending_channel_data().park(state->view, std::move(out.body));
    script = channel_fetch_script(state->callback, data_id, out.index);
  }
  shell.platform().evaluate_script(state->view, script);
}

}  // namespace

namespace {

template <class StatePtr>
Status<> post(const StatePtr& state, ChannelBody body) {
  auto shell = state->shell.lock();
  if (!shell || state->gone) return unexpected(std::string(kChannelGoneText));
  const std::size_t size = body_size(body);
  if (!pending_channel_data().reserve(size))
    return unexpected(channel_limit_text(PendingChannelData::kDefaultLimit));
  auto out = std::make_shared<Outgoing>(std::move(body), state->index.next(), size);
  shell->post_to_main([state, out] {
    if (auto s = state->shell.lock()) deliver(*s, state, *out);
  });
  return Ok{};
}

}  // namespace

Status<> PageChannel::send(const Json& message) const {
  std::string text;
  try {
    text = message.dump();
  } catch (const Json::exception& e) {
    return unexpected(std::string(e.what()));
  }
  return post(state_, JsonText{std::move(text)});
}

Status<> PageChannel::send_bytes(Bytes bytes) const { return post(state_, std::move(bytes)); }

std::optional<CallbackId> parse_channel_id(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  return parse_decimal_u32(text.substr(kChannelPrefix.size()), PlusSign::Allowed);
}

std::string invalid_channel_text(std::string_view text) {
  std::string out = "invalid channel value `";
  out.append(text).append("`, expected a string in the `").append(kChannelPrefix);
  out.append("ID` format");
  return out;
}

Expected<PageChannel> ArgTraits<PageChannel>::from(const Json& v, const CommandContext& c) {
  if (!v.is_string()) return unexpected(json_type_error(v, "a string"));
  const auto& text = v.get_ref<const std::string&>();
  auto id = parse_channel_id(text);
  if (!id) return unexpected(invalid_channel_text(text));
  return PageChannel(c.shell, c.call.view.id, *id, c.call.view.document);
}

}  // namespace orvel

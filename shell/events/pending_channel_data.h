// Channel messages too large to be written into a script, parked until the page fetches them
// through "plugin:__ORVEL_CHANNEL__|fetch". One store for the process, behind one lock held for
// a single insertion or removal. Any thread.
//
// Bounds: every byte sent on a channel is counted from the moment it is sent until the page has
// it (an inline message once its script is handed to the web view, a parked one once fetched),
// and a send that would pass the limit fails instead of growing the store. Entries belong to
// the web view they were parked for: they are dropped when that web view starts a new document
// or goes away, since nothing could fetch them any more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "shell/core/command.h"
#include "shell/events/id_counter.h"

namespace orvel {

// A parked message body: JSON text, or raw bytes.
struct JsonText {
  std::string text;
};
using ChannelBody = std::variant<JsonText, Bytes>;

std::size_t body_size(const ChannelBody& body);

class PendingChannelData {
 public:
  // Bytes sent but not yet taken by the page, for the whole process.
  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;

  explicit PendingChannelData(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // Counts `bytes` as on their way to the page; false when that would pass the limit.
  bool reserve(std::size_t bytes);
  // Gives back what reserve() counted for a message that has reached the page or was dropped.
  void release(std::size_t bytes);
  std::size_t reserved() const { return reserved_.load(); }

  // Parks a body for the web view under the next data id (replacing an entry still present
  // under that id) and returns the id. The body's bytes stay counted until it is taken.
  std::uint32_t park(WebViewId view, ChannelBody body);
  // Removes and returns the body under the id, when it was parked for this web view.
  std::optional<ChannelBody> take(std::uint32_t id, WebViewId view);
  // Drops every entry of the web view (a new document, or the view is gone).
  void drop_view(WebViewId view);
  std::size_t size() const;

 private:
  struct Entry {
    WebViewId view = 0;
    ChannelBody body;
  };
  const std::size_t limit_;
  std::atomic<std::size_t> reserved_{0};
  IdCounter ids_;
  mutable std::mutex lock_;
  std::map<std::uint32_t, Entry> entries_;
};

// The process's store; never destroyed, since tasks may still send while the process ends.
PendingChannelData& pending_channel_data();

}  // namespace orvel

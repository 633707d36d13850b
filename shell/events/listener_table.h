// The native listener table, owned by the shell: for each web-view label, for each event name,
// the page listeners (listener id and target). An event's set goes when it becomes empty.
// One lock, held for one addition or removal, and by an emission while it collects ids and
// hands its delivery scripts to the web views. Any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/events/event_target.h"

namespace orvel {

struct Listener {
  std::uint32_t id = 0;
  EventTarget target;
  std::uint64_t document = 0;  // the web view's document it was registered in (set by add)
};

class ListenerTable {
 public:
  void add(const std::string& webview_label, const std::string& event, Listener listener) {
    std::lock_guard<std::mutex> guard(lock_);
    listener.document = documents_[webview_label];
    views_[webview_label][event].push_back(std::move(listener));
  }

  // The web view shows a new document. Its earlier listeners stay (emissions still name them;
  // the new document skips ids it does not hold), but they no longer hold anything back.
  void new_document(const std::string& webview_label) {
    std::lock_guard<std::mutex> guard(lock_);
    ++documents_[webview_label];
  }

  // Removes the listener with this id under this event from every web view.
  void remove(const std::string& event, std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto view = views_.begin(); view != views_.end();) {
      auto set = view->second.find(event);
      if (set != view->second.end()) {
        std::erase_if(set->second, [&](const Listener& l) { return l.id == id; });
        if (set->second.empty()) view->second.erase(set);
      }
      view = view->second.empty() ? views_.erase(view) : std::next(view);
    }
  }

  // Under the lock, for every web view with listeners of the event whose targets `chosen`
  // accepts: deliver(webview label, ids) in web-view label order. The first delivery that
  // answers false ends the walk; the answer is whether every delivery succeeded.
  template <class Chosen, class Deliver>
  bool deliver(const std::string& event, Chosen&& chosen, Deliver&& deliver) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [label, events] : views_) {
      auto set = events.find(event);
      if (set == events.end()) continue;
      std::vector<std::uint32_t> ids;
      for (const auto& l : set->second)
        if (chosen(l.target)) ids.push_back(l.id);
      if (ids.empty()) continue;
      if (!deliver(label, ids)) return false;
    }
    return true;
  }

  // Whether the current document of some web view listens to the event with a target of one
  // of the kinds and the label.
  bool has_labelled(const std::string& event, std::initializer_list<TargetKind> kinds,
                    const std::string& label) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [view, events] : views_) {
      auto set = events.find(event);
      if (set == events.end()) continue;
      const auto document = documents_.find(view);
      const std::uint64_t current = document == documents_.end() ? 0 : document->second;
      for (const auto& l : set->second)
        if (l.document == current && l.target.label == label &&
            std::find(kinds.begin(), kinds.end(), l.target.kind) != kinds.end())
          return true;
    }
    return false;
  }

  // The ids under a web view and an event, in registration order (for tests and checks).
  std::vector<std::uint32_t> ids(const std::string& webview_label, const std::string& event) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::uint32_t> out;
    auto view = views_.find(webview_label);
    if (view == views_.end()) return out;
    auto set = view->second.find(event);
    if (set == view->second.end()) return out;
    for (const auto& l : set->second) out.push_back(l.id);
    return out;
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::map<std::string, std::vector<Listener>>> views_;
  std::map<std::string, std::uint64_t> documents_;  // by web-view label
};

}  // namespace orvel

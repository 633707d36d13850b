/*
 * Turns the platform's rectangles and monitors into the JSON objects the page reads. One rectangle
 * is split into a size and a position, and monitor_json uses the same two functions for the full
 * bounds and for the work area.
 */
#include "shell/commands/window/window_values.h"

namespace orvel {

OrderedJson pixel_size(const platform::PixelRect& r) {
  OrderedJson j;
  j["width"] = r.width;
  j["height"] = r.height;
  return j;
}

OrderedJson pixel_position(const platform::PixelRect& r) {
  OrderedJson j;
  j["x"] = r.x;
  j["y"] = r.y;
  return j;
}

OrderedJson monitor_json(const platform::MonitorInfo& m) {
  OrderedJson j;
  // The key is present even without a name.
  j["name"] = m.name ? OrderedJson(*m.name) : OrderedJson(nullptr);
  j["size"] = pixel_size(m.bounds);
  j["position"] = pixel_position(m.bounds);
  OrderedJson work;
  work["position"] = pixel_position(m.work_area);
  work["size"] = pixel_size(m.work_area);
  j["workArea"] = std::move(work);
  j["scaleFactor"] = m.scale_factor;
  return j;
}

}  // namespace orvel

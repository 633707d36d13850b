/*
 * Supplies an asset table that holds nothing, so whatever path is asked for, lookups, listings and
 * hash queries come back empty.
 */
#include "context/assets.h"

namespace orvel::program {
namespace {

class EmptyAssets final : public orvel::AssetTable {
 public:
  void setup() const override {}
  // `{}` is a disengaged optional: "no such file", not an empty file.
  std::optional<std::vector<std::uint8_t>> get(std::string_view) const override { return {}; }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iter() const override {
    return {};
  }
  std::vector<std::string_view> csp_hashes(std::string_view) const override { return {}; }
};

}  // namespace

std::shared_ptr<const orvel::AssetTable> empty_asset_table() {
  return std::make_shared<const EmptyAssets>();
}

}  // namespace orvel::program

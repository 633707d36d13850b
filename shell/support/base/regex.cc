/*
 * Compiles and runs regular expressions through PCRE2. Regex::compile turns the syntax flags into
 * options and gives the compiled code to a shared pointer, whose Deleter frees it with the last
 * copy. matches and captures both go through match(), which applies one process-wide context
 * holding the work limits. They differ in their match data: matches reuses a block per thread,
 * captures allocates one sized to the pattern. A negative PCRE2 result, whether no match, a limit
 * reached or another error, is reported as no match.
 */
#include "shell/support/base/regex.h"

// Must come before the include: it makes the unsuffixed pcre2_ names stand for the 8-bit library's
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace orvel {
namespace {

// Work limits of one match: far above what a URL component or a path needs.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKiB = 20'000;

struct MatchContext {
  pcre2_match_context* ctx = pcre2_match_context_create(nullptr);
  MatchContext() {
    pcre2_set_match_limit(ctx, kMatchLimit);
    pcre2_set_heap_limit(ctx, kHeapLimitKiB);
  }
  ~MatchContext() { pcre2_match_context_free(ctx); }
  MatchContext(const MatchContext&) = delete;
  MatchContext& operator=(const MatchContext&) = delete;
};

pcre2_match_context* match_context() {
  // Read-only after construction, so safe to share; never destroyed, since tasks still running
  // while the process ends may match with it.
  static const MatchContext* const m = new MatchContext;
  return m->ctx;
}

// Owns one match data block; a copy would free it twice. md is null when the allocation failed, so
// callers test it before matching.
struct MatchData {
  pcre2_match_data* md;
  explicit MatchData(const pcre2_code* code)
      : md(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  explicit MatchData(std::uint32_t pairs) : md(pcre2_match_data_create(pairs, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
};

// Match data reused by the calling thread where only the match counts, so that a match does not
// allocate.
constexpr std::uint32_t kCachedPairs = 32;
pcre2_match_data* thread_match_data() {
  thread_local const MatchData data(kCachedPairs);
  return data.md;
}

std::string error_text(int code) {
  PCRE2_UCHAR buf[256];
  if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "invalid regular expression";
  return reinterpret_cast<const char*>(buf);
}

int match(const pcre2_code* code, std::string_view subject, pcre2_match_data* md) {
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md,
                     match_context());
}

}  // namespace

void Regex::Deleter::operator()(void* code) const {
  pcre2_code_free(static_cast<pcre2_code*>(code));
}

Expected<Regex, RegexError> Regex::compile(std::string_view source, RegexSyntax syntax) {
  pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
  if (cctx == nullptr) return unexpected(RegexError{"out of memory", 0});
  // Without PCRE2_DOLLAR_ENDONLY, "$" would also match before a final line feed, and "^a$" would
  // accept "a" followed by one.
  std::uint32_t opts = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY;
  if (syntax.ignore_case) opts |= PCRE2_CASELESS;
  if (syntax.unicode_classes) opts |= PCRE2_UCP;
  if (syntax.javascript) {
    opts |= PCRE2_ALLOW_EMPTY_CLASS | PCRE2_ALT_BSUX | PCRE2_MATCH_INVALID_UTF;
    pcre2_set_compile_extra_options(cctx, PCRE2_EXTRA_ALT_BSUX);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_ANYCRLF);
  }
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), opts,
                                   &err, &offset, cctx);
  // Only the compile call needs the context, so freeing it before the null check covers success
  // and failure alike.
  pcre2_compile_context_free(cctx);
  if (code == nullptr) return unexpected(RegexError{error_text(err), offset});
  Regex r;
  r.code_ = std::shared_ptr<void>(code, Deleter{});
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &r.groups_);
  return r;
}

bool Regex::matches(std::string_view subject) const {
  // Fewer ovector pairs than groups only truncates the captures, never the match.
  pcre2_match_data* md = thread_match_data();
  if (md == nullptr) return false;
  // PCRE2 returns 0 when a match sets more pairs than the block holds, as a pattern with 40 groups
  // can with 32 pairs, so 0 counts as a match.
  return match(static_cast<const pcre2_code*>(code_.get()), subject, md) >= 0;
}

std::optional<std::vector<std::optional<std::string>>> Regex::captures(
    std::string_view subject) const {
  const auto* code = static_cast<const pcre2_code*>(code_.get());
  MatchData m(code);
  if (m.md == nullptr) return std::nullopt;
  const int rc = match(code, subject, m.md);
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.md);
  const std::uint32_t pairs = pcre2_get_ovector_count(m.md);
  std::vector<std::optional<std::string>> out(groups_);
  for (std::uint32_t k = 1; k <= groups_ && k < pairs; ++k) {
    // rc is one more than the highest group that was set. For (a)|(b)|(c) on "b" it is 3: group 1
    // is unset, group 2 is copied, and group 3 lies past rc and stays empty.
    if (static_cast<int>(k) < rc && ov[2 * k] != PCRE2_UNSET) {
      out[k - 1] = std::string(subject.substr(ov[2 * k], ov[2 * k + 1] - ov[2 * k]));
    }
  }
  return out;
}

}  // namespace orvel

/*
 * Compiles component expressions with PCRE2 and runs them against UTF-8 subjects under fixed work
 * limits. compile() builds immutable code that copies of a Regex share; test() wants a yes or no
 * and borrows a match block kept per thread, while exec() allocates a block sized for the pattern
 * so that its captures fit. Both pass the same process-wide match context. The identifier checks
 * at the end use two small property expressions of their own, compiled on first use.
 */
#include "shell/support/urlpattern/regex.h"

// Must come before pcre2.h: it maps the unsuffixed pcre2_ names to the 8-bit library, which works
// on the UTF-8 bytes passed here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "shell/support/urlpattern/tokenizer.h"

namespace orvel::urlpattern {
namespace {

// Work limits of one match: far above what any URL component needs.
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

const pcre2_match_context* match_context() {
  // Read-only after construction, so safe to share; never destroyed, since tasks still running
  // while the process ends may match with it.
  static const MatchContext* const m = new MatchContext;
  return m->ctx;
}

struct MatchData {
  pcre2_match_data* md;
  explicit MatchData(const pcre2_code* code)
      : md(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  explicit MatchData(std::uint32_t pairs) : md(pcre2_match_data_create(pairs, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
};

// Match data reused by the calling thread for expressions with few groups, so
// that a match does not allocate.
constexpr std::uint32_t kCachedPairs = 32;
// The block is overwritten by the thread's next match, so nothing may be read from it later;
// test() looks at the return code alone.
pcre2_match_data* thread_match_data() {
  thread_local const MatchData data(kCachedPairs);
  return data.md;
}

std::string error_text(int code) {
  PCRE2_UCHAR buf[256];
  if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "invalid regular expression";
  return reinterpret_cast<const char*>(buf);
}

}  // namespace

void Regex::Deleter::operator()(void* code) const {
  pcre2_code_free(static_cast<pcre2_code*>(code));
}

Expected<Regex, std::string> Regex::compile(std::string_view source, bool ignore_case) {
  pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
  if (cctx == nullptr) return unexpected(std::string("out of memory"));
  pcre2_set_compile_extra_options(cctx, PCRE2_EXTRA_ALT_BSUX);
  pcre2_set_newline(cctx, PCRE2_NEWLINE_ANYCRLF);  // "." stops at "\r" and "\n" as in JavaScript
  // An empty class is legal ("[]" matches nothing, "[^]" one character), "$" does not match before
  // a final newline, so "^a$" rejects "a\n", and bytes in a subject that are not UTF-8 do not turn
  // the match into an error.
  std::uint32_t opts = PCRE2_UTF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY |
                       PCRE2_MATCH_INVALID_UTF;
  if (ignore_case) opts |= PCRE2_CASELESS;
  int err = 0;
  PCRE2_SIZE off = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), opts,
                                   &err, &off, cctx);
  pcre2_compile_context_free(cctx);
  if (code == nullptr) return unexpected(error_text(err));
  Regex r;
  r.code_ = std::shared_ptr<void>(code, Deleter{});
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &r.groups_);
  return r;
}

bool Regex::test(std::string_view subject) const {
  const auto* code = static_cast<const pcre2_code*>(code_.get());
  // Fewer ovector pairs than groups only truncates the captures, never the match.
  pcre2_match_data* md = thread_match_data();
  if (md == nullptr) return false;
  // The result is 0 when a match sets more groups than the 32 pairs can hold, so 0 counts as
  // success too.
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md,
                     const_cast<pcre2_match_context*>(match_context())) >= 0;
}

std::optional<std::vector<std::optional<std::string>>> Regex::exec(std::string_view subject) const {
  const auto* code = static_cast<const pcre2_code*>(code_.get());
  MatchData m(code);
  if (m.md == nullptr) return std::nullopt;
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                             0, m.md, const_cast<pcre2_match_context*>(match_context()));
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.md);
  const std::uint32_t pairs = pcre2_get_ovector_count(m.md);
  std::vector<std::optional<std::string>> out(groups_);
  for (std::uint32_t k = 1; k <= groups_ && k < pairs; ++k) {
    // rc is one more than the highest group that took part, so later groups stay unset without a
    // look at the ovector; an earlier unused one holds PCRE2_UNSET. For "^(?:(a)|(b))$", subject
    // "a" gives rc 2 and {"a", unset}, and subject "b" gives rc 3 and {unset, "b"}.
    if (static_cast<int>(k) < rc && ov[2 * k] != PCRE2_UNSET) {
      out[k - 1] = std::string(subject.substr(ov[2 * k], ov[2 * k + 1] - ov[2 * k]));
    }
  }
  return out;
}

namespace {

const pcre2_code* property_regex(const char* source) {
  int err = 0;
  PCRE2_SIZE off = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err,
                       &off, nullptr);
}

bool has_property(const pcre2_code* code, std::uint32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form. A null code, left by a failed
  // compile, makes the answer false.
  if (code == nullptr || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  std::string s;
  append_utf8(s, cp);
  MatchData m(code);
  if (m.md == nullptr) return false;
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, m.md, nullptr) >=
         0;
}

}  // namespace

bool is_id_start(std::uint32_t cp) {
  // Compiled once, on the first call, and kept for the life of the process.
  static const pcre2_code* const code = property_regex("^\\p{ID_Start}$");
  return has_property(code, cp);
}

bool is_id_continue(std::uint32_t cp) {
  static const pcre2_code* const code = property_regex("^\\p{ID_Continue}$");
  return has_property(code, cp);
}

}  // namespace orvel::urlpattern

/*
 * Turns a numbered well-known folder into a path, and maps the numbers to and from their variable
 * names. Home-based paths join a fixed relative part, and for the App variants then the program's
 * identifier, to the folder home_folder finds; a missing home passes through the joins as an
 * error. The resource folder comes from the executable's location instead and is computed once per
 * process, while home and temp are looked up again on each call. The numeric order of the enum
 * ties the variable table to the folders.
 */
#include "shell/core/base_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace orvel {
namespace {

// Index i holds the name of folder number i + 1, so the order must follow BaseFolder exactly:
// "$EXE" at index 18 is Executable, number 19.
constexpr std::array<std::string_view, kLastBaseFolder> kVariables = {
    "$AUDIO",     "$CACHE",   "$CONFIG",       "$DATA",     "$LOCALDATA", "$DOCUMENT",
    "$DOWNLOAD",  "$PICTURE", "$PUBLIC",       "$VIDEO",    "$RESOURCE",  "$TEMP",
    "$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG",    "$DESKTOP",
    "$EXE",       "$FONT",    "$HOME",         "$RUNTIME",  "$TEMPLATE",
};

std::optional<std::string> non_empty_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::optional<std::string> password_home() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 512;
  for (;;) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles (512, 1024 and so on) up to 1 MiB;
    // ERANGE at that size ends as a failure below.
    if (rc == ERANGE && size < (1u << 20)) {
      size *= 2;
      continue;
    }
    // A user without an entry gives rc 0 with found null, so the return code alone is not enough.
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    // pw_dir points into buffer, so the text is copied out before the buffer goes.
    return std::string(found->pw_dir);
  }
}

std::optional<std::string> canonical(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

bool is_symlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives
// ".".
std::string parent_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> executable_path() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlink adds no terminating null and cuts a long path silently. A completely filled buffer
    // may therefore hold a cut path, and only a shorter result is accepted.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// The running program's resource folder, worked out when first asked (the run step asks at
// start-up) and kept for the life of the process: never destroyed, since file commands still
// running while the process ends may resolve paths with it.
const std::optional<std::string>& recorded_resource_folder() {
  // A failed lookup is recorded as well, so a folder that appears later is not noticed by this
  // process.
  static const auto* const folder = new std::optional<std::string>([] {
    auto exe = executable_path();
    return exe ? resource_folder_for(*exe) : std::nullopt;
  }());
  return *folder;
}

Expected<std::string> under_home(std::string_view rest) {
  auto home = home_folder();
  if (!home) return unexpected(std::string(kUnknownPathText));
  // Joining an empty part would leave a trailing slash ("/home/u/"), so the home folder is
  // returned as it is.
  if (rest.empty()) return std::move(*home);
  return push_path(std::move(*home), rest);
}

Expected<std::string> with_identifier(Expected<std::string> base, const AppContext& context) {
  if (!base) return base;
  return push_path(std::move(*base), context.settings.identifier);
}

}  // namespace

std::string push_path(std::string base, std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  if (!base.empty() && base.back() != '/') base += '/';
  base += path;
  return base;
}

std::optional<std::string> home_folder() {
  if (auto home = non_empty_env("HOME")) return home;
  return password_home();
}

std::string temp_folder() {
  // Linux reports no per-user temporary folder of its own: TMPDIR, else /tmp.
  if (auto tmp = non_empty_env("TMPDIR")) return *tmp;
  return "/tmp";
}

std::optional<std::string> resource_folder_for(const std::string& executable) {
  // The loop below ends at "/", which only an absolute path reaches; a relative one would stay at
  // "." for ever.
  if (executable.empty() || executable.front() != '/') return std::nullopt;
  for (std::string p = executable; p != "/"; p = parent_of(p))
    if (is_symlink(p)) return std::nullopt;
  auto exe = canonical(executable);
  if (!exe) return std::nullopt;
  std::string folder = parent_of(*exe);
  struct stat st {};
  if (::stat((folder + "/CMakeCache.txt").c_str(), &st) == 0) return folder;
  // For "/opt/x/bin/app" this is "/opt/x/Resources". realpath fails when the folder does not
  // exist, which makes the result unknown.
  return canonical(folder + "/../Resources");
}

std::optional<std::string> resource_folder() { return recorded_resource_folder(); }

Expected<std::string> resolve_base_folder(BaseFolder folder, const AppContext& context) {
  switch (folder) {
    case BaseFolder::Audio:
      return under_home("Music");
    case BaseFolder::Cache:
      return under_home("Library/Caches");
    case BaseFolder::Config:
    case BaseFolder::Data:
    case BaseFolder::LocalData:
      return under_home("Library/Application Support");
    case BaseFolder::Document:
      return under_home("Documents");
    case BaseFolder::Download:
      return under_home("Downloads");
    case BaseFolder::Picture:
      return under_home("Pictures");
    case BaseFolder::Public:
      return under_home("Public");
    case BaseFolder::Video:
      return under_home("Movies");
    case BaseFolder::Resource: {
      // resource_folder returns a copy; binding it to a const reference keeps that copy alive to
      // the end of this block.
      const auto& r = resource_folder();
      if (!r) return unexpected(std::string(kUnknownPathText));
      return *r;
    }
    case BaseFolder::Temp:
      return temp_folder();
    // With home "/home/u" and identifier "a.b", this and the next two cases all give
    // "/home/u/Library/Application Support/a.b".
    case BaseFolder::AppConfig:
      return with_identifier(under_home("Library/Application Support"), context);
    case BaseFolder::AppData:
      return with_identifier(under_home("Library/Application Support"), context);
    case BaseFolder::AppLocalData:
      return with_identifier(under_home("Library/Application Support"), context);
    case BaseFolder::AppCache:
      return with_identifier(under_home("Library/Caches"), context);
    case BaseFolder::AppLog:
      return with_identifier(under_home("Library/Logs"), context);
    case BaseFolder::Desktop:
      return under_home("Desktop");
    case BaseFolder::Font:
      return under_home("Library/Fonts");
    case BaseFolder::Home:
      return under_home("");
    // These three have numbers and variable names but no folder here, so they end in the "unknown
    // path" error.
    case BaseFolder::Executable:
    case BaseFolder::Runtime:
    case BaseFolder::Template:
      break;
  }
  return unexpected(std::string(kUnknownPathText));
}

// The folder must be one of the declared values, 1 to 23, since the number less one is used
// directly as the index.
std::string_view base_folder_variable(BaseFolder folder) {
  return kVariables[static_cast<std::size_t>(folder) - 1];
}

std::optional<BaseFolder> base_folder_from_variable(std::string_view name) {
  for (std::size_t i = 0; i < kVariables.size(); ++i)
    if (kVariables[i] == name) return static_cast<BaseFolder>(i + 1);
  return std::nullopt;
}

// The range check comes before the cast, so a BaseFolder read from the page is a declared value
// and fits base_folder_variable's index. For 24 the error reads "invalid value: 24, expected one
// of: 1, 2, ..." up to 23.
Expected<BaseFolder> ArgTraits<BaseFolder>::from(const Json& v) {
  auto n = json_to_unsigned(v, "u16", 0xFFFF);
  if (!n) return unexpected(std::move(n).error());
  if (*n < kFirstBaseFolder || *n > kLastBaseFolder) {
    std::string text = "invalid value: " + std::to_string(*n) + ", expected one of: ";
    for (int i = kFirstBaseFolder; i <= kLastBaseFolder; ++i) {
      if (i > kFirstBaseFolder) text += ", ";
      text += std::to_string(i);
    }
    return unexpected(std::move(text));
  }
  return static_cast<BaseFolder>(*n);
}

}  // namespace orvel

/*
 * Turns the JSON options of the file commands into their records. Each from() gives read_record a
 * default record and one lambda per member, made by ORVEL_MEMBER, which lets read_member fill a
 * single field. The record travels by value, so the caller gets either the finished record or an
 * error text, not a partly filled one.
 */
#include "shell/plugins/fs/options.h"

#include "shell/core/option_members.h"

namespace orvel {
namespace {

Status<> must_be_object(const Json& v, const char* name) {
  if (v.is_object()) return Ok{};
  return unexpected(json_type_error(v, std::string("struct ") + name));
}

// Runs the member readers in order; the first failure is the record's error.
template <class R, class... Readers>
Expected<R> read_record(const Json& v, const char* name, R out, Readers... readers) {
  // The type check comes first, so the readers are given an object and not null or an array.
  if (auto r = must_be_object(v, name); !r) return unexpected(std::move(r).error());
  // The fold below runs the readers from left to right and skips the rest once status holds an
  // error.
  Status<> status = Ok{};
  ((status ? (void)(status = readers(v, out)) : (void)0), ...);
  if (!status) return unexpected(std::move(status).error());
  return out;
}

// KEY is the member's name in the page's object, FIELD the record member it fills.
#define ORVEL_MEMBER(R, KEY, FIELD) [](const Json& j, R& r) { return read_member(j, KEY, r.FIELD); }

}  // namespace

Expected<fs::BaseOptions> ArgTraits<fs::BaseOptions>::from(const Json& v) {
  using R = fs::BaseOptions;
  return read_record(v, "BaseOptions", R{}, ORVEL_MEMBER(R, "baseDir", base_dir));
}

Expected<fs::CopyOptions> ArgTraits<fs::CopyOptions>::from(const Json& v) {
  using R = fs::CopyOptions;
  // The name is only text for the type error ("struct CopyFileOptions"), so it need not match the
  // C++ type.
  return read_record(v, "CopyFileOptions", R{},
                     ORVEL_MEMBER(R, "fromPathBaseDir", from_path_base_dir),
                     ORVEL_MEMBER(R, "toPathBaseDir", to_path_base_dir));
}

Expected<fs::RenameOptions> ArgTraits<fs::RenameOptions>::from(const Json& v) {
  using R = fs::RenameOptions;
  return read_record(v, "RenameOptions", R{}, ORVEL_MEMBER(R, "oldPathBaseDir", old_path_base_dir),
                     ORVEL_MEMBER(R, "newPathBaseDir", new_path_base_dir));
}

Expected<fs::MkdirOptions> ArgTraits<fs::MkdirOptions>::from(const Json& v) {
  using R = fs::MkdirOptions;
  return read_record(v, "MkdirOptions", R{}, ORVEL_MEMBER(R, "baseDir", base_dir),
                     ORVEL_MEMBER(R, "mode", mode), ORVEL_MEMBER(R, "recursive", recursive));
}

Expected<fs::RemoveOptions> ArgTraits<fs::RemoveOptions>::from(const Json& v) {
  using R = fs::RemoveOptions;
  return read_record(v, "RemoveOptions", R{}, ORVEL_MEMBER(R, "baseDir", base_dir),
                     ORVEL_MEMBER(R, "recursive", recursive));
}

Expected<fs::WriteOptions> ArgTraits<fs::WriteOptions>::from(const Json& v) {
  using R = fs::WriteOptions;
  // The order of the members decides which error is reported: when both "append" and "mode" fail
  // to read, the error is the one for "append".
  return read_record(v, "WriteFileOptions", R{}, ORVEL_MEMBER(R, "baseDir", base_dir),
                     ORVEL_MEMBER(R, "append", append), ORVEL_MEMBER(R, "create", create),
                     ORVEL_MEMBER(R, "createNew", create_new), ORVEL_MEMBER(R, "mode", mode));
}

#undef ORVEL_MEMBER

}  // namespace orvel

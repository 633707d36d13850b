# What the file-system cases of the page (pages/tool/cases/60_fs.js) left behind: folder modes
# under the mask 022 that run.sh sets, the modes of files written with `mode`, a copy's
# permissions, and the AppCache folder under the temporary HOME.
mode_of() { stat -c %a "$1" 2>/dev/null; }
check fs_mkdir_default_mode_is_777_masked test "$(mode_of "$WORK/fs/m-default")" = 755
check fs_mkdir_mode_1023_keeps_only_777 test "$(mode_of "$WORK/fs/m-1023")" = 755
check fs_mkdir_mode_700 test "$(mode_of "$WORK/fs/m-700")" = 700
check fs_write_file_mode_600 test "$(mode_of "$WORK/fs/private.bin")" = 600
check fs_write_file_mode_6777_keeps_only_777 test "$(mode_of "$WORK/fs/no-setid.bin")" = 755
check fs_copy_keeps_permissions test "$(mode_of "$WORK/fs/kept.bin")" = 600
check fs_app_cache_under_home test -f "$WORK/home/Library/Caches/com.vorn.ai/cache/x"
check fs_relative_path_in_working_folder test -f "$WORK/cwd/rel.txt"
check fs_message_body_bytes test "$(od -An -tu1 "$WORK/fs/message.bin" | tr -s ' ')" = " 10 13 10 7"

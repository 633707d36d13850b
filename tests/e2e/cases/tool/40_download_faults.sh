# The page's refused downloads (pages/tool/cases/40_download_faults.js) left no file; the sound
# one beside them did.
for name in cl20.bin cl-text.bin cl-two.bin reset.bin; do
  check "download_refused_left_no_${name%.bin}_file" test ! -e "$SCRATCH/$name"
done
check download_sound_file_has_100_bytes test "$(stat -c %s "$SCRATCH/sound.bin" 2>/dev/null)" = 100

# The program takes the hard descriptor limit at start: many requests and open files at once do
# not run out at the desktop's soft limit of 1,024 (the run starts it below its hard limit).
e2e_nofile="$(sed -n 's/^Max open files *//p' "/proc/$PID/limits")"
e2e_soft="$(awk '{print $1}' <<<"$e2e_nofile")"
e2e_hard="$(awk '{print $2}' <<<"$e2e_nofile")"
check descriptor_soft_limit_is_the_hard_limit test "$e2e_soft" = "$e2e_hard"

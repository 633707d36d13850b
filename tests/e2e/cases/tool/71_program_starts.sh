# Programs the page started ran detached and were collected when they ended: none of the
# program's children is left a zombie.
zombies="$(ps -o pid=,stat=,comm= --ppid "$PID" | awk '$2 ~ /^Z/' | wc -l)"
check started_programs_leave_no_zombies [ "$zombies" = 0 ]

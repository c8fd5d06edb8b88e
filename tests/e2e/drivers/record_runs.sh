# Runs primi, once or again and again, as a shell on a terminal does, and
# records what each run did in files of FOLDER named RUN.NAME, for the
# POSIX drivers to read: the terminal's mode before the run and after it
# (stty -g), primi's status, and the line that the shell reads next, where
# anything that primi left in the input shows, and so does the key itself
# if the wait had ended before it.
#
#   sh record_runs.sh FOLDER PRIMI RUNS [PRELOAD [REDIRECTION]]
#
# RUNS is how many runs, 0 for no end. PRELOAD is a library that primi
# alone preloads, REDIRECTION a redirection of primi's alone (<&- closes
# its standard input).
folder=$1 primi=$2 runs=$3 preload=${4:-} redirection=${5:-}
run=0
while [ "$runs" -eq 0 ] || [ "$run" -lt "$runs" ]; do
    stty -g >"$folder/$run.mode_before"
    eval 'LD_PRELOAD="$preload" "$primi"' "$redirection"
    status=$?
    stty -g >"$folder/$run.mode_after"
    echo "$status" >"$folder/$run.status"
    IFS= read -r rest
    printf '%s\n' "$rest" >"$folder/$run.rest"
    run=$((run + 1))
done

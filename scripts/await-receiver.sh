# Sourced by the scripts that start the firmware in the background:
# await_receiver LOG PID waits up to a minute for the firmware of process PID
# to say in LOG that the receiver runs, and ends the script with the log
# when the firmware stops first or does not get there.
await_receiver() {
    local log=$1 pid=$2
    for _ in $(seq 600); do
        grep -q "receiver running" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
        sleep 0.1
    done
    echo "the receiver did not start" >&2
    exit 1
}

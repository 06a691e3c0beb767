# Sourced by the scripts that start the firmware in the background:
# await_receiver LOG PID waits up to a minute for the firmware of process PID
# to say in LOG that the receiver runs, and ends the script with the log
# when the firmware stops first or does not get there.
await_receiver() {
    await_line "$1" "$2" "receiver running" "the receiver did not start"
}

# await_scpi LOG PID waits likewise until the firmware says that its SCPI
# server listens; a port it cannot listen on ends the script with the
# firmware's reason.
await_scpi() {
    local log=$1
    await_line "$log" "$2" "firmware: SCPI at \|firmware: SCPI cannot listen" "the SCPI server did not start listening"
    if grep "firmware: SCPI cannot listen" "$log" >&2; then exit 1; fi
}

# await_line LOG PID PATTERN WHAT: waits up to a minute for a line matching
# PATTERN in LOG; says WHAT and ends the script when it does not come.
await_line() {
    local log=$1 pid=$2 pattern=$3 what=$4
    for _ in $(seq 600); do
        grep -q "$pattern" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; echo "the firmware stopped: $what" >&2; exit 1; }
        sleep 0.1
    done
    echo "$what within a minute; the firmware said:" >&2
    cat "$log" >&2
    exit 1
}

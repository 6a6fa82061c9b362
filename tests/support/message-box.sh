# Sourced by the Wine installer checks: answer "<caption>" <key> waits for a new message box
# with the caption (not the one answered last) on the current display, then presses the key.
# The caller defines fail and sets setup_pid to the installer's process, whose early end
# stops the wait.
last_window=
answer() {
    local title=$1 key=$2 window=
    for _ in $(seq 300); do
        window=$(xdotool search --name "^${title}\$" 2>/dev/null | grep -vx "${last_window:-none}" | head -n1 || true)
        [[ -n $window ]] && break
        kill -0 "$setup_pid" 2>/dev/null || fail "BrivoSetup ended before showing \"$title\""
        sleep 0.2
    done
    [[ -n $window ]] || fail "no message box \"$title\" appeared"
    sleep 0.3  # let the box take the focus
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key "$key"
    last_window=$window
}

# Sourced by the scripts: starts Xvfb and openbox on a free display and
# exports DISPLAY; both are stopped when the calling script exits.

start_virtual_display()
{
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    TINTORA_XVFB_PID=$!

    for _ in $(seq 1 100); do
        [[ -s "$fdfile" ]] && break
        sleep 0.1
    done

    if [[ ! -s "$fdfile" ]]; then
        echo "could not start Xvfb" >&2
        return 1
    fi

    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"

    openbox >/dev/null 2>&1 &
    TINTORA_WM_PID=$!

    # openbox owns the WM_S0 selection once it manages the screen
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done

    trap stop_virtual_display EXIT
}

stop_virtual_display()
{
    [[ -n "${TINTORA_WM_PID:-}" ]] && kill "$TINTORA_WM_PID" 2>/dev/null || true
    [[ -n "${TINTORA_XVFB_PID:-}" ]] && kill "$TINTORA_XVFB_PID" 2>/dev/null || true
}

#!/usr/bin/env bash
# Runs a command on a private X server with a window manager (full screen and close requests
# need one), with the loopback HTTPS test services trusted. Usage: testing/with-display.sh <command...>
set -euo pipefail
# A set-up step that fails says which, instead of ending the file's run without a word.
trap 'echo "with-display.sh: line $LINENO failed (exit $?)" >&2' ERR

if [ $# -lt 1 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tamorlink-x-XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  set +e
  for pid in $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display number of our own. Xvfb's lock file (/tmp/.X<n>-lock) is the one claim that holds
# across network namespaces (-displayfd skips it and trusts the abstract socket, which each
# namespace has afresh), so name the display and move on while one is taken. No reset: the
# probe below is the first client, and a reset when it leaves would drop the next one.
display=""
for n in $(shuf -i 10-499 -n 60); do
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    # Ours once the lock names our process: a client may otherwise reach another namespace's
    # server through the shared socket file.
    if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb_pid" ] &&
       xdpyinfo -display ":$n" >/dev/null 2>&1; then display=$n; break; fi
    sleep 0.05
  done
  [ -n "$display" ] && break
  # An Xvfb that found the display taken has already exited: its kill fails, which is no error.
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start on any free display" >&2; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  wmctrl -m >/dev/null 2>&1 && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }
  sleep 0.05
done

# The HTTP tests reach a loopback HTTPS server under the test domains: trusted test CA, host names.
"$here/tls/setup-test-ca.sh"

status=0
"$@" || status=$?
exit "$status"

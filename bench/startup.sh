#!/usr/bin/env bash
# Start-up cost of the host against a bare GTK + WebKitGTK window showing a static copy of the
# same start page.
#
#   bench/startup.sh [-n runs] [-w warm-up runs] [-s settle_ms] [-r same|default] [-c reference-host]
#                    [-f] <path-to-host-binary>
#   (or RUNS=, WARMUP=, SETTLE_MS=, BARE_RENDERER=, BARE_PAGE=floor in the environment;
#   BARE_SANDBOX=1 turns on the web process sandbox in the bare program too, as the host always has it)
#
# Renderer: by default (-r same) the bare window runs on the renderer the program picks on this
# machine: WebKit's own where there is no GPU render node (/dev/dri/renderD*), else the DMA-BUF
# one; a WEBKIT_DISABLE_DMABUF_RENDERER in the environment goes to both. -r default leaves the
# bare window on WebKit's default renderer whatever the program picks.
# -c runs another build of the host (an earlier one, with its web-extension folder beside it) in
# the same rotation, so that two builds compare within one run whatever the machine's load.
# -f (BARE_PAGE=floor) adds the bare window showing bench/floor-app, a minimal Angular + Ionic
# app that looks like the start page: what the client's stack costs before any of its own work.
#
# Method, the same for both programs (bench/paint_probe.c does the watching):
# - The clock starts in the probe right before it forks the program; nothing inside either
#   program is timed or changed.
# - Every 10 ms the probe copies the program's top-level X window (found by _NET_WM_PID) from
#   the screen through shared memory, and reports when the window was mapped, its first frame
#   that is not flat toolkit grey, and the first page: the earliest frame that already looks like
#   the page once it has settled (no change for 1.5 s). Flat frames before it are listed, so a
#   grey or white flash shows.
# - Memory: settle_ms (default 1000) after the first page, VmRSS of the program itself and the
#   sum over all its descendants (web and network processes, sandbox helpers) from /proc, plus
#   Pss over all of them (shared pages counted once).
# - The baseline page: the program's start page as drawn, written once per run of this script
#   by bench/start_page_snapshot.mjs as static HTML (markup, shadow roots and style sheets, no
#   script), served by the bare program from a copy of the client's build folder through a
#   scheme of its own, as the host serves its embedded copy. Its window is the host's:
#   1400 x 900, full screen. Without a DISPLAY the script starts Xvfb with a 1400 x 900 screen and
#   openbox, so both windows cover exactly the same pixels.
# - Each run gets fresh XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME. Runs
#   alternate in ABBA order; warm-up runs (default 1 of each) are not counted. Medians are printed.
set -euo pipefail

runs=${RUNS:-5}
warmup=${WARMUP:-1}
settle=${SETTLE_MS:-1000}
renderer=${BARE_RENDERER:-same}
reference=
floor=$([ "${BARE_PAGE:-static}" = floor ] && echo 1 || echo 0)
while getopts "n:w:s:r:c:fh" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    w) warmup=$OPTARG ;;
    s) settle=$OPTARG ;;
    r) renderer=$OPTARG ;;
    c) reference=$OPTARG ;;
    f) floor=1 ;;
    *) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  echo "usage: $0 [-n runs] [-w warm-up runs] [-s settle_ms] [-r same|default] [-c reference-host] [-f] <path-to-host-binary>" >&2
  exit 2
fi
[[ $runs =~ ^[1-9][0-9]*$ && $warmup =~ ^[0-9]+$ && $settle =~ ^[0-9]+$ ]] || {
  echo "runs must be a positive number; warm-up runs and settle_ms whole numbers" >&2
  exit 2
}
[[ $renderer == same || $renderer == default ]] || { echo "-r takes same or default" >&2; exit 2; }
host=$(realpath "$1")
[ -x "$host" ] || { echo "no host binary at $1 (build it with: make host)" >&2; exit 1; }
if [ -n "$reference" ]; then
  reference=$(realpath "$reference")
  [ -x "$reference" ] || { echo "no reference host binary at $reference" >&2; exit 1; }
fi

root=$(cd "$(dirname "$0")/.." && pwd)
page=${CLIENT_DIST:-$root/client/dist/browser}/index.html
[ -f "$page" ] || { echo "no client build at $page (build it with: make client)" >&2; exit 1; }

work=$(mktemp -d -t tamorlink-bench.XXXXXX)
started_pids=()
cleanup() {
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
    kill "${started_pids[i]}" 2>/dev/null || true
    wait "${started_pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# --- tools ------------------------------------------------------------------------------------
gcc -O2 -Wall -o "$work/bare_webkit" "$root/bench/bare_webkit.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
gcc -O2 -Wall -o "$work/paint_probe" "$root/bench/paint_probe.c" $(pkg-config --cflags --libs x11 xext)

# --- display ----------------------------------------------------------------------------------
wait_for() {  # wait_for <what> <command...>: up to 10 s
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$what did not come up" >&2
  exit 1
}
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  started_pids+=($!)
  wait_for Xvfb test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  started_pids+=($!)
  wait_for openbox xprop -root _NET_SUPPORTING_WM_CHECK
fi
export GDK_BACKEND=x11

# --- the baseline's page -------------------------------------------------------------------------
# The build folder's files, with the start page as the program draws it in place of index.html.
static=$work/static
TAMORLINK_HOST="$host" node "$root/bench/start_page_snapshot.mjs" "$(dirname "$page")" "$static" >"$work/snapshot.log" 2>&1 || {
  cat "$work/snapshot.log" >&2
  echo "could not write the start page's static copy" >&2
  exit 1
}

# --- the floor's page ------------------------------------------------------------------------------
# bench/floor-app built as the client is built (production, the same browser targets), with the
# client's own node_modules; served like the static copy, with the build folder's other files
# (fonts, pictures) beside it.
if [ "$floor" = 1 ]; then
  modules=$root/client/node_modules
  [ -x "$modules/.bin/ng" ] || { echo "no client/node_modules (run: cd client && npm ci)" >&2; exit 1; }
  mkdir -p "$work/floor-src"
  for f in angular.json tsconfig.json main.ts styles.scss; do cp "$root/bench/floor-app/$f" "$work/floor-src/"; done
  cp "$root/client/index.html" "$work/floor-src/"
  ln -s "$modules" "$work/floor-src/node_modules"
  (cd "$work/floor-src" && NG_CLI_ANALYTICS=false ./node_modules/.bin/ng build --output-path "$work/floor-build") >"$work/floor-build.log" 2>&1 || {
    cat "$work/floor-build.log" >&2
    echo "could not build bench/floor-app" >&2
    exit 1
  }
  mkdir -p "$work/floor"
  ln -s "$work"/floor-build/browser/* "$work/floor/"
  for f in "$(dirname "$page")"/*; do
    case $f in *.js | *.css | */index.html) ;; *) [ -e "$work/floor/${f##*/}" ] || ln -s "$f" "$work/floor/" ;; esac
  done
  floor_script=$(find -L "$work/floor-build/browser" -name '*.js' -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s / 1024 }')
fi

# --- renderers --------------------------------------------------------------------------------
# The program's own choice (the host's start): an explicit setting wins, else WebKit's own
# renderer where the machine has no GPU render node.
renderer_name() { [ "$1" != 0 ] && echo "WebKit's own" || echo "DMA-BUF"; }
if [ -n "${WEBKIT_DISABLE_DMABUF_RENDERER+set}" ]; then
  host_disable=$WEBKIT_DISABLE_DMABUF_RENDERER why="set in the environment"
elif compgen -G '/dev/dri/renderD[0-9]*' >/dev/null; then
  host_disable=0 why="a GPU render node"
else
  host_disable=1 why="no GPU render node"
fi
if [ "$renderer" = same ]; then
  bare_env=(WEBKIT_DISABLE_DMABUF_RENDERER="$host_disable")
  bare_disable=$host_disable
else
  bare_env=(-u WEBKIT_DISABLE_DMABUF_RENDERER)
  bare_disable=0
fi
host_renderer=$(renderer_name "$host_disable")
bare_renderer=$(renderer_name "$bare_disable")

# --- runs -------------------------------------------------------------------------------------
bare_args=("file://$static/index.html")
floor_args=("file://$work/floor/index.html")
[ "${BARE_SANDBOX:-0}" = 1 ] && bare_args+=(--sandbox) floor_args+=(--sandbox)
results=$work/results

# run_one <label> <counted 0|1> <program> [args...]
run_one() {
  local label=$1 counted=$2
  shift 2
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  mkdir -p "$dir"/{data,state,cache,config}
  if ! XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state XDG_CACHE_HOME=$dir/cache XDG_CONFIG_HOME=$dir/config \
    "$work/paint_probe" -s "$settle" -- "$@" >"$dir/probe.out" 2>"$dir/program.log"; then
    echo "$label failed; its output:" >&2
    tail -n 30 "$dir/program.log" >&2
    exit 1
  fi
  local line
  line=$(tail -n1 "$dir/probe.out")
  # key=value pairs into: label window non_grey page host_rss child_rss total_rss total_pss flats
  local row
  row=$(awk -v label="$label" '{
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    print label, v["window_ms"], v["non_grey_ms"], v["first_page_ms"], v["host_rss_kb"], v["child_rss_kb"],
      v["total_rss_kb"], v["total_pss_kb"], v["flats"]
  }' <<<"$line")
  [ "$counted" = 1 ] && echo "$row" >>"$results"
  awk -v c="$counted" '{ printf "  %-12s %s mapped %6.0f  non-grey %6.0f  first page %6.0f ms  all %6.1f MiB  flat before page: %s\n",
    $1, (c == 1 ? "      " : "warmup"), $2, $3, $4, $7 / 1024, $9 }' <<<"$row"
  rm -rf "$dir"
}

run_tamorlink() { run_one tamorlink "$1" "$host"; }
run_reference() { [ -z "$reference" ] || run_one reference "$1" "$reference"; }
# env replaces itself with the program, so the probe still watches the pid it started.
run_bare() { run_one bare_webkit "$1" env "${bare_env[@]}" "$work/bare_webkit" "${bare_args[@]}"; }
run_floor() { [ "$floor" = 0 ] || run_one floor "$1" env "${bare_env[@]}" "$work/bare_webkit" "${floor_args[@]}"; }

echo "start-up: $runs runs each (+$warmup warm-up), settle ${settle} ms, DISPLAY=$DISPLAY"
[ -z "$reference" ] || echo "reference build: $reference"
[ "$floor" = 0 ] || echo "floor: bench/floor-app in the bare window, ${floor_script} KiB of script"
echo "renderer: tamorlink $host_renderer ($why), bare window $bare_renderer (-r $renderer)"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for ((i = 0; i < warmup; i++)); do run_tamorlink 0; run_bare 0; run_floor 0; run_reference 0; done
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    run_tamorlink 1; run_bare 1; run_floor 1; run_reference 1
  else
    run_reference 1; run_floor 1; run_bare 1; run_tamorlink 1
  fi
done

# --- summary ----------------------------------------------------------------------------------
median() {  # median <label> <column>
  awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.1f\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
declare -A m
for col in 2 3 4 5 6 7 8; do m[reference,$col]=0 m[floor,$col]=0; done
labels=(tamorlink bare_webkit)
[ -z "$reference" ] || labels+=(reference)
[ "$floor" = 0 ] || labels+=(floor)
for label in "${labels[@]}"; do
  for col in 2 3 4 5 6 7 8; do m[$label,$col]=$(median "$label" "$col"); done
done

echo
awk -v runs="$runs" -v cores="$(nproc)" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
  -v hr="$host_renderer" -v br="$bare_renderer" \
  -v t="${m[tamorlink,2]} ${m[tamorlink,3]} ${m[tamorlink,4]} ${m[tamorlink,5]} ${m[tamorlink,6]} ${m[tamorlink,7]} ${m[tamorlink,8]}" \
  -v b="${m[bare_webkit,2]} ${m[bare_webkit,3]} ${m[bare_webkit,4]} ${m[bare_webkit,5]} ${m[bare_webkit,6]} ${m[bare_webkit,7]} ${m[bare_webkit,8]}" \
  -v r="${m[reference,2]} ${m[reference,3]} ${m[reference,4]} ${m[reference,5]} ${m[reference,6]} ${m[reference,7]} ${m[reference,8]}" \
  -v f="${m[floor,2]} ${m[floor,3]} ${m[floor,4]} ${m[floor,5]} ${m[floor,6]} ${m[floor,7]} ${m[floor,8]}" \
  -v with_ref="$([ -n "$reference" ] && echo 1 || echo 0)" -v with_floor="$floor" '
BEGIN {
  split(t, T, " "); split(b, B, " "); split(r, R, " "); split(f, F, " ")
  split("window mapped (ms)|first non-grey frame (ms)|first page (ms)|RSS host process (MiB)|RSS child processes (MiB)|RSS all processes (MiB)|PSS all processes (MiB)", name, "|")
  printf "median of %d runs            %12s %12s %16s\n", runs, "tamorlink", "bare webkit", "tamorlink/bare"
  for (i = 1; i <= 7; i++) {
    s = (i <= 3) ? 1 : 1024
    printf "%-29s %12.1f %12.1f %16.2f\n", name[i], T[i] / s, B[i] / s, (B[i] > 0 ? T[i] / B[i] : 0)
  }
  if (with_ref) {
    printf "\nthe reference build, same runs %12s %16s %16s\n", "reference", "reference/bare", "tamorlink/ref."
    for (i = 1; i <= 7; i++) {
      s = (i <= 3) ? 1 : 1024
      printf "%-29s %12.1f %16.2f %16.2f\n", name[i], R[i] / s, (B[i] > 0 ? R[i] / B[i] : 0), (R[i] > 0 ? T[i] / R[i] : 0)
    }
  }
  if (with_floor) {
    printf "\nAngular + Ionic floor, same runs %10s %16s %16s\n", "floor", "floor/bare", "tamorlink/floor"
    for (i = 1; i <= 7; i++) {
      s = (i <= 3) ? 1 : 1024
      printf "%-29s %12.1f %16.2f %16.2f\n", name[i], F[i] / s, (B[i] > 0 ? F[i] / B[i] : 0), (F[i] > 0 ? T[i] / F[i] : 0)
    }
  }
  split("window_ms non_grey_ms first_page_ms host_rss_kib children_rss_kib total_rss_kib total_pss_kib", key, " ")
  printf "load average at the end: %s (%d cores)\n", load, cores
  printf "{\"runs\":%d,\"cores\":%d,\"load_average\":%s,\"renderer\":{\"tamorlink\":\"%s\",\"bare_webkit\":\"%s\"}", runs, cores, load, hr, br
  for (i = 1; i <= 7; i++)
    printf ",\"%s\":{\"tamorlink\":%s,\"bare_webkit\":%s,\"ratio\":%.3f%s%s}", key[i], T[i], B[i], (B[i] > 0 ? T[i] / B[i] : 0),
      with_ref ? sprintf(",\"reference\":%s,\"reference_ratio\":%.3f", R[i], (B[i] > 0 ? R[i] / B[i] : 0)) : "",
      with_floor ? sprintf(",\"floor\":%s,\"floor_ratio\":%.3f,\"tamorlink_floor_ratio\":%.3f", F[i], (B[i] > 0 ? F[i] / B[i] : 0), (F[i] > 0 ? T[i] / F[i] : 0)) : ""
  printf "}\n"
}'

#!/usr/bin/env bash
# Measures the editor's idle cost per page (build/bench/VendaroIdleCost) on an X server of its
# own. With --refresh HZ the display gets a mode of that refresh rate (and the work area that
# JUCE reads the display list with), as a real monitor reports; without it the bare server
# reports none and JUCE repaints at its 100 Hz fallback. The audio device is a JACK server of
# its own on JACK's dummy driver (44.1 kHz, 512 frames), which keeps real time as a sound card
# does. Needs xvfb, x11-xserver-utils (xrandr), x11-utils (xprop) and jackd2.
#
#     bench/idle-cost.sh [--refresh HZ] [--perf FILE] [seconds per page]
#
# --perf FILE records the run's call graphs with perf into FILE.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
program="${VENDARO_IDLE_COST:-$here/../build/bench/VendaroIdleCost}"
refresh=""
perf_file=""

while [ $# -gt 0 ]; do
    case "$1" in
        --refresh) refresh="$2"; shift 2 ;;
        --perf) perf_file="$2"; shift 2 ;;
        *) break ;;
    esac
done

width=1920
height=1080
display_number=$((100 + RANDOM % 800))

while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
done

export JACK_DEFAULT_SERVER="vendaro-idle-$$"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 44100 -p 512 -P 2 -C 0 >/dev/null 2>&1 &
jack=$!

# -noreset: a bare server forgets its modes and properties when its last client leaves.
Xvfb ":$display_number" -screen 0 "${width}x${height}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
trap 'kill "$server" "$jack" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"

for _ in $(seq 50); do
    xprop -root >/dev/null 2>&1 && break
    sleep 0.1
done

sleep 1 # the JACK server's start

if [ -n "$refresh" ]; then
    # A mode of the screen's size whose dot clock gives the rate: 200 columns and 40 lines of blanking.
    htotal=$((width + 200))
    vtotal=$((height + 40))
    clock_mhz=$(awk -v h="$htotal" -v v="$vtotal" -v r="$refresh" 'BEGIN { printf "%.4f", h * v * r / 1e6 }')
    xrandr --newmode idle "$clock_mhz" "$width" $((width + 10)) $((width + 20)) "$htotal" \
        "$height" $((height + 5)) $((height + 10)) "$vtotal"
    xrandr --addmode screen idle
    xrandr --output screen --mode idle
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $width, $height"
fi

if [ -n "$perf_file" ]; then
    perf record -g -o "$perf_file" -- "$program" "$@"
else
    "$program" "$@"
fi

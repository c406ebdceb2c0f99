#!/usr/bin/env bash
# Runs the editor in a private X server under limits on its address space,
# with a 6000 by 4000 photo, and drives it as a user would: preview on, a
# large rectangle selected, copied, pasted and moved about, then left alone
# for longer than Qt keeps an idle thread, then made to repaint. For each
# limit it tells where the main thread is at each step (waiting for events:
# responsive; in QSemaphore::acquire: frozen for good) and keeps a
# screenshot.
#
#   scripts/check-address-limit.sh [LIMIT_MIB ...]    (default 1400 1450 1500 1550 1600)
#
# The editor is the normal build's (build/app/varnelo, or $VARNELO); the
# screenshots and logs go to $OUT (default /tmp/varnelo-address-limit).
# Needs Xvfb, openbox, xdotool, gdb and python3. Run by hand: it takes about
# a minute a limit.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${VARNELO:-$root/build/app/varnelo}
screenshot=$root/build/tests/app/screenshot
out=${OUT:-/tmp/varnelo-address-limit}
limits=("$@")
[ ${#limits[@]} -gt 0 ] || limits=(1400 1450 1500 1550 1600)
mkdir -p "$out"

# A photo whose rows differ, as a PNG (no image library needed).
photo=$out/photo.png
[ -f "$photo" ] || python3 - "$photo" <<'EOF'
import struct, sys, zlib
width, height = 6000, 4000
rows = [b'\0' + bytes((x * 5 + y * 3 + (x * y) // 977) & 0xff for x in range(width * 3)) for y in range(64)]
raw = b''.join(rows[y % 64] for y in range(height))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
with open(sys.argv[1], 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))
EOF

# A private server; Xvfb names the display it took.
Xvfb -displayfd 1 -screen 0 1600x1000x24 > "$out/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$out/display")
openbox > /dev/null 2>&1 &
manager=$!
trap 'kill $manager $server 2>/dev/null' EXIT

# Where the editor's main thread is now.
where() {
    local pid=$1 tag=$2
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "ended ($?)"; return; }
    gdb -q -batch -p "$pid" -ex "thread apply 1 bt 30" 2>/dev/null | grep '^#' > "$out/$tag.bt"
    if grep -q 'QSemaphore::acquire' "$out/$tag.bt"; then echo "FROZEN"
    elif grep -q 'QDialog::exec' "$out/$tag.bt"; then echo "message box"
    elif grep -q 'QCoreApplication::exec' "$out/$tag.bt"; then echo "responsive"
    else echo "busy"; fi
}

# One step of a user's, with the time the window needs to follow it.
act() { xdotool "$@"; sleep 0.4; }

for mib in "${limits[@]}"; do
    bytes=$((mib * 1024 * 1024))
    tag=limit-$mib
    prlimit --as=$bytes:$bytes "$program" "$photo" > "$out/$tag.log" 2>&1 &
    pid=$!
    if ! timeout 30 xdotool search --sync --name 'Varnelo' > /dev/null 2>&1; then
        echo "$mib MiB: no window, $(where $pid $tag-start)"
        kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
        continue
    fi
    sleep 2
    started=$(where $pid $tag-start)
    act key alt+o; act key Return; act key Return            # Options, Preview, Enable
    act mousemove 164 53 click 1                              # the rectangle selector
    act mousemove 400 300; act mousedown 1; act mousemove 600 450; act mousemove 900 650; act mouseup 1
    act key ctrl+c; act key ctrl+v
    for x in 800 820 840 860; do act mousemove $x 560; done
    sleep 2
    pasted=$(where $pid $tag-pasted)
    idled=-
    if [ "$pasted" = responsive ]; then
        sleep 35                                              # past Qt's expiry of idle threads
        act key alt+v; act key Escape; act mousemove 880 560; act mousemove 900 580
        sleep 2
        idled=$(where $pid $tag-idled)
    fi
    timeout 20 "$screenshot" "$out/$tag.png" > /dev/null 2>&1
    echo "$mib MiB: started $started; pasted and moved $pasted; after idling $idled;" \
         "threads refused $(grep -c 'Thread creation error' "$out/$tag.log"); screenshot $out/$tag.png"
    kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
done

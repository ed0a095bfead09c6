#!/usr/bin/env bash
# The disc's Qt runtime as the build wrote it, seen from this machine: every ELF file of the disc finds
# all it needs, what the runtime carries it finds in the runtime and not in the system's Qt, nothing
# the system must provide is carried, the programs carry no debug information and every program and
# the helper process has its qt.conf. And qt_runtime.sh names a piece that is missing.
# Usage: disc_runtime_test.sh DISC
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
disc=$(realpath "$1")
qt=$disc/CAB/qt
fail=0
bad() { echo "FAIL $*"; fail=1; }

mapfile -t system < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$here/system_libraries.txt")

left_to_system() {
  local p
  # shellcheck disable=SC2053
  for p in "${system[@]}"; do [[ $1 == $p ]] && return 0; done
  return 1
}
# The programs, the helper process and the plugins, then whatever of lib/ their closures leave out
# (what is opened at run time): ldd of each must find everything, and what the runtime carries in
# the runtime, unless a library that the system provides needs it too and brings it (freetype and
# brotli: the loader takes the system's, which any system with that freetype has).
roots=("$disc/setup" "$disc/CAB/Tavorin.dat" "$disc/CAB/uninstall.dat" "$disc/CAB/tavorin-cli"
       "$qt/libexec/QtWebEngineProcess" "$qt"/plugins/*/*)
declare -A seen
checked=0
check_ldd() {
  local f=$1 name arrow path rest
  declare -A from=()
  checked=$((checked + 1))
  while read -r name arrow path rest; do
    [ "$arrow" = "=>" ] || continue
    if [ "$path" = "not" ]; then bad "${f#"$disc"/} does not find $name"; continue; fi
    from[$name]=$path
    seen[$name]=1
  done < <(ldd "$f" 2>/dev/null)
  # What the system's own libraries among them need, and what that needs in turn.
  local brought=" " so grew=1
  declare -A opened=()
  while [ $grew = 1 ]; do
    grew=0
    for so in "${!from[@]}"; do
      case ${from[$so]} in "$qt"/*) continue ;; esac
      [ -n "${opened[$so]:-}" ] && continue
      left_to_system "$so" || [[ $brought == *" $so "* ]] || continue
      opened[$so]=1
      brought+="$(objdump -p "${from[$so]}" | awk '$1 == "NEEDED" {printf "%s ", $2}')"
      grew=1
    done
  done
  for so in "${!from[@]}"; do
    [ -e "$qt/lib/$so" ] || continue
    [ "$(realpath "${from[$so]}")" = "$(realpath "$qt/lib/$so")" ] && continue
    case $brought in *" $so "*) ;; *) bad "${f#"$disc"/} takes $so from ${from[$so]}, not from the runtime" ;; esac
  done
}
for f in "${roots[@]}"; do check_ldd "$f"; done
for lib in "$qt"/lib/*; do [ -n "${seen[$(basename "$lib")]:-}" ] || check_ldd "$lib"; done
[ "$checked" -gt 10 ] || bad "only $checked programs and plugins on the disc"
for lib in "$qt"/lib/*; do
  left_to_system "$(basename "$lib")" && bad "the runtime carries $(basename "$lib"), which the system provides"
done

for p in setup CAB/Tavorin.dat CAB/uninstall.dat CAB/tavorin-cli; do
  [ -x "$disc/$p" ] || { bad "$p is missing or cannot be run"; continue; }
  readelf -S -W "$disc/$p" | grep -q '\.debug_' && bad "$p carries debug information"
done
for conf in qt.conf CAB/qt.conf CAB/qt/libexec/qt.conf; do
  grep -q '^Prefix=' "$disc/$conf" 2>/dev/null || bad "no $conf"
done

# The runtime's ICU data is the trimmed one: it still reads the library's own cp1256 texts as the
# system's ICU does, and still holds what Qt and the web engine load when they start and lay out
# text, but no longer the Chinese tables.
icu=$qt/lib/libicudata.so.72
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
objcopy -O binary --only-section=.rodata "$icu" "$scratch/icudt72l.dat"
icu_items=$(PATH=$PATH:/usr/sbin icupkg -l "$scratch/icudt72l.dat" 2>/dev/null)
for item in root.res pool.res fa.res ar.res en.res cnvalias.icu keyTypeData.res zoneinfo64.res timezoneTypes.res \
  uts46.nrm coll/ucadata.icu coll/fa.res brkitr/root.res brkitr/line.brk brkitr/word.brk brkitr/char.brk \
  ibm-9448_X100-2005.cnv; do
  grep -qx "$item" <<<"$icu_items" || bad "the disc's ICU data lacks $item"
done
grep -qx 'brkitr/cjdict.dict' <<<"$icu_items" && bad "the disc's ICU data is not trimmed"
objdump -T "$icu" | grep -q ' icudt72_dat$' || bad "the disc's ICU data library has no icudt72_dat"
title=$(uconv -f windows-1256 -t utf-8 "$disc/CAB/title.txt")
[ -n "$title" ] && [ "$(LD_LIBRARY_PATH=$qt/lib uconv -f windows-1256 -t utf-8 "$disc/CAB/title.txt")" = "$title" ] ||
  bad "the disc's ICU reads title.txt otherwise than the system's"
LD_LIBRARY_PATH=$qt/lib uconv -f big5 -t utf-8 </dev/null 2>/dev/null && bad "the disc's ICU still converts Big5"

# A Qt whose plugin folder is empty: the script stops and names what it misses.
mkdir -p "$scratch/qt/plugins" "$scratch/qt/libexec" "$scratch/qt/data" "$scratch/qt/translations"
cat >"$scratch/qtpaths" <<EOF
#!/bin/sh
case \$2 in
QT_INSTALL_PLUGINS) echo $scratch/qt/plugins ;;
QT_INSTALL_LIBEXECS) echo $scratch/qt/libexec ;;
QT_INSTALL_DATA) echo $scratch/qt/data ;;
*) echo $scratch/qt/translations ;;
esac
EOF
chmod +x "$scratch/qtpaths"
if "$here/qt_runtime.sh" --qtpaths "$scratch/qtpaths" --out "$scratch/out" "$disc/CAB/tavorin-cli" 2>"$scratch/err"; then
  bad "qt_runtime.sh assembled a runtime from an empty Qt"
fi
grep -q "missing $scratch/qt/libexec/QtWebEngineProcess" "$scratch/err" ||
  bad "qt_runtime.sh did not name the missing piece: $(cat "$scratch/err")"
[ -e "$scratch/out/qt" ] && bad "qt_runtime.sh left a runtime behind"

[ $fail = 0 ] && echo "the disc's runtime: $checked programs, plugins and opened libraries find what they need"
exit $fail

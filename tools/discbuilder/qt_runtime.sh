#!/usr/bin/env bash
# Assembles the Qt runtime that the disc's programs run on, into OUT/qt:
#   lib/           Qt's libraries and what they need beyond what system_libraries.txt leaves to the system;
#                  the ICU data trimmed to what icu_data.txt keeps (icu_data.sh)
#   plugins/       the plugins the programs load
#   libexec/       the web engine's helper process
#   resources/     the web engine's resources
#   translations/  the web engine's locales (English, Persian) and Qt's Persian texts
# Every object finds its neighbours through an $ORIGIN-relative RUNPATH. OUT/inputs records what the
# runtime was made from; while none of that changes, the runtime is left as it is.
#
# Usage: qt_runtime.sh --qtpaths QTPATHS --out OUT PROGRAM...
#   QTPATHS  the qtpaths program of the Qt the programs were built with
#   PROGRAM  the built programs; the runtime carries the libraries they need
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() { echo "qt_runtime: $*" >&2; exit 1; }

qtpaths="" out=""
while [ $# -gt 0 ]; do
  case $1 in
    --qtpaths) qtpaths=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --) shift; break ;;
    -*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[ -n "$qtpaths" ] && [ -n "$out" ] && [ $# -gt 0 ] || die "usage: qt_runtime.sh --qtpaths QTPATHS --out OUT PROGRAM..."
programs=("$@")

for tool in patchelf objdump ldd sha256sum; do
  command -v "$tool" >/dev/null || die "$tool not found (scripts/install-deps installs it)"
done
ldconfig=$(PATH=$PATH:/sbin:/usr/sbin command -v ldconfig) || die "ldconfig not found"
cache=$("$ldconfig" -p)

query() { "$qtpaths" --query "$1" 2>/dev/null || die "$qtpaths cannot tell $1"; }
qt_plugins=$(query QT_INSTALL_PLUGINS)
qt_libexec=$(query QT_INSTALL_LIBEXECS)
qt_data=$(query QT_INSTALL_DATA)
qt_translations=$(query QT_INSTALL_TRANSLATIONS)

# What the programs load besides the libraries they are linked with.
plugins=(
  platforms/libqxcb.so platforms/libqoffscreen.so
  xcbglintegrations/libqxcb-glx-integration.so xcbglintegrations/libqxcb-egl-integration.so
  imageformats/libqgif.so imageformats/libqico.so imageformats/libqjpeg.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  platforminputcontexts/libibusplatforminputcontextplugin.so
  printsupport/libcupsprintersupport.so
)
# Opened by name at run time (dlopen), so no ldd shows them: devices, cursor themes, the GPU's list.
opened=(libudev.so.1 libXcursor.so.1 libpci.so.3)
helper=$qt_libexec/QtWebEngineProcess
# Without the developer tools' pack. The engine's own texts in Persian, as every text the reader shows,
# and English, its fallback on a desktop in any other language (the reader's views show none of them).
resources=(qtwebengine_resources.pak qtwebengine_resources_100p.pak qtwebengine_resources_200p.pak)
locales=(en-US fa)
translations=(qtbase_fa.qm)

mapfile -t system < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$here/system_libraries.txt")
left_to_system() {
  local p
  for p in "${system[@]}"; do [[ $1 == $p ]] && return 0; done
  return 1
}

need() { [ -e "$1" ] || die "missing $1 (scripts/install-deps installs it)"; }
roots=("${programs[@]}" "$helper")
for p in "${plugins[@]}"; do roots+=("$qt_plugins/$p"); done
for f in "${roots[@]}"; do need "$f"; done
declare -A bundled
for so in "${opened[@]}"; do
  path=$(awk -v n="$so" '$1 == n && /x86-64/ && !seen++ {print $NF}' <<<"$cache")
  [ -n "$path" ] || die "missing $so (scripts/install-deps installs it)"
  roots+=("$path")
  bundled[$so]=$path
done
data=()
for r in "${resources[@]}"; do data+=("$qt_data/resources/$r"); done
for l in "${locales[@]}"; do data+=("$qt_translations/qtwebengine_locales/$l.pak"); done
for t in "${translations[@]}"; do data+=("$qt_translations/$t"); done
for f in "${data[@]}"; do need "$f"; done

# Where the system finds each library, then the walk from the roots over what each object needs, a
# level at a time, stopping at the libraries left to the system.
declare -A found needs
while read -r name path; do found[$name]=$path; done < <(ldd "${roots[@]}" | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}')
# "FILE SONAME" for every library each file needs.
needed() { objdump -p "$@" | awk '/:[[:space:]]+file format/ {f = $1; sub(/:$/, "", f)} $1 == "NEEDED" {print f, $2}'; }
level=("${roots[@]}")
while [ ${#level[@]} -gt 0 ]; do
  next=()
  while read -r file so; do
    needs[$file]+="$so "
    left_to_system "$so" && continue
    [ -n "${bundled[$so]+set}" ] && continue
    [ -n "${found[$so]:-}" ] || die "$file needs $so, which the system does not have"
    bundled[$so]=${found[$so]}
    next+=("${found[$so]}")
  done < <(needed "${level[@]}")
  level=("${next[@]}")
done

# The inputs: this script, the list, the programs' needs (not their builds) and every file taken.
inputs=$( {
  sha256sum "${BASH_SOURCE[0]}" "$here/system_libraries.txt" "$here/icu_data.sh" "$here/icu_data.txt" | awk '{print $1}'
  # ICU's tools, which make the trimmed data.
  for t in icupkg derb genrb genccode; do
    p=$(PATH=$PATH:/usr/sbin:/sbin command -v "$t") && stat -L -c '%n %s %Y' "$p" || echo "no $t"
  done
  for p in "${programs[@]}"; do echo "$(basename "$p"): ${needs[$p]:-}"; done
  stat -L -c '%n %s %Y' "${roots[@]:${#programs[@]}}" "${data[@]}" "${bundled[@]}" | sort
} )
if [ -d "$out/qt" ] && [ -f "$out/inputs" ] && [ "$(cat "$out/inputs")" = "$inputs" ]; then
  exit 0
fi

mkdir -p "$out"
rm -rf "$out/qt.new" "$out/inputs"
qt=$out/qt.new
mkdir -p "$qt"/{lib,libexec,resources,translations/qtwebengine_locales}
for so in "${!bundled[@]}"; do
  case $so in
    libicudata.so.*) "$here/icu_data.sh" "${bundled[$so]}" "$qt/lib/$so" || die "cannot trim the ICU data" ;;
    *) cp -L "${bundled[$so]}" "$qt/lib/$so" ;;
  esac
done
for p in "${plugins[@]}"; do
  mkdir -p "$qt/plugins/$(dirname "$p")"
  cp -L "$qt_plugins/$p" "$qt/plugins/$p"
done
cp -L "$helper" "$qt/libexec/"
for r in "${resources[@]}"; do cp -L "$qt_data/resources/$r" "$qt/resources/"; done
for l in "${locales[@]}"; do cp -L "$qt_translations/qtwebengine_locales/$l.pak" "$qt/translations/qtwebengine_locales/"; done
for t in "${translations[@]}"; do cp -L "$qt_translations/$t" "$qt/translations/"; done

# A RUNPATH does not carry over to a library's own needs: every object that needs a bundled library
# gets its own.
needs_bundled() {
  local so
  for so in ${needs[$1]:-}; do [ -n "${bundled[$so]+set}" ] && return 0; done
  return 1
}
for so in "${!bundled[@]}"; do
  needs_bundled "${bundled[$so]}" && patchelf --set-rpath '$ORIGIN' "$qt/lib/$so"
done
for p in "${plugins[@]}"; do
  needs_bundled "$qt_plugins/$p" && patchelf --set-rpath '$ORIGIN/../../lib' "$qt/plugins/$p"
done
patchelf --set-rpath '$ORIGIN/../lib' "$qt/libexec/QtWebEngineProcess"
chmod -R u+w,go-w "$qt"

rm -rf "$out/qt"
mv "$qt" "$out/qt"
printf '%s\n' "$inputs" > "$out/inputs"
echo "qt_runtime: $(find "$out/qt" -type f | wc -l) files, $(du -sm "$out/qt" | cut -f1) MiB in $out/qt"

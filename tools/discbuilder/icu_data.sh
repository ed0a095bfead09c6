#!/usr/bin/env bash
# Writes OUT: an ICU data library with the soname and the data symbol of IN that holds only what
# icu_data.txt keeps of IN's data, made with ICU's own tools (icupkg, derb, genrb, genccode). Prints
# what each drop line of the list saved. Every tree's locale index is rewritten to list only the
# locales kept, so that ICU's list of available locales names none it cannot open.
#
# Usage: icu_data.sh IN OUT
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() { echo "icu_data: $*" >&2; exit 1; }
[ $# = 2 ] || die "usage: icu_data.sh IN OUT"
in=$1 out=$2
list=$here/icu_data.txt

# Debian puts some of ICU's tools in sbin, which a user's PATH may not have.
tool() { PATH=$PATH:/usr/sbin:/sbin command -v "$1" || die "$1 not found (scripts/install-deps installs icu-devtools)"; }
icupkg=$(tool icupkg) derb=$(tool derb) genrb=$(tool genrb) genccode=$(tool genccode)
cc=$(tool "${CC:-cc}")
for t in readelf dd; do tool "$t" >/dev/null; done

soname=$(readelf -d "$in" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname =~ ^libicudata\.so\.([0-9]+)$ ]] || die "$in is no ICU data library (soname '$soname')"
entry=icudt${BASH_REMATCH[1]}
readelf -h "$in" | grep -q 'little endian' && pkg=${entry}l || pkg=${entry}b

# The bytes of LIB's data symbol, into DEST: the symbol's address less its section's, plus the
# section's offset, is where they lie in the file.
data_of() {
  local value size offset="" addr off len
  read -r value size < <(readelf --dyn-syms -W "$1" | awk -v s="${entry}_dat" '$8 == s {print "0x" $2, $3}')
  [ -n "${value:-}" ] || die "$1 has no ${entry}_dat"
  while read -r _ _ addr off len _; do
    [[ $addr =~ ^[0-9a-f]+$ && $off =~ ^[0-9a-f]+$ && $len =~ ^[0-9a-f]+$ ]] || continue
    if ((0x$addr <= value && value < 0x$addr + 0x$len)); then
      offset=$((0x$off + value - 0x$addr))
      break
    fi
  done < <(readelf -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\]//p')
  [ -n "$offset" ] || die "no section of $1 holds ${entry}_dat"
  dd if="$1" of="$2" iflag=skip_bytes,count_bytes skip="$offset" count=$((size)) status=none
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data_of "$in" "$work/$pkg.dat"
mkdir "$work/items" "$work/trimmed"
"$icupkg" -l "$work/$pkg.dat" >"$work/all.lst" || die "cannot read the data of $in"
"$icupkg" -x "$work/all.lst" -d "$work/items" "$work/$pkg.dat" || die "cannot extract the data of $in"

# The list: one rule per line, "keep|drop PATTERN...".
rules=() actions=() texts=()
while IFS= read -r line; do
  line=${line%%#*}
  read -r action patterns <<<"$line" || true
  [ -z "${action:-}" ] && continue
  [[ $action == keep || $action == drop || $action == drop-referenced ]] && [ -n "$patterns" ] || die "$list: cannot read '$line'"
  actions+=("$action") rules+=("$patterns") texts+=("$action $patterns")
done <"$list"

declare -A saved kept referenced
: >"$work/drop.lst"
set -f # the patterns are matched, not expanded
while IFS= read -r item; do
  verdict=keep
  for i in "${!rules[@]}"; do
    for p in ${rules[$i]}; do
      # shellcheck disable=SC2053
      if [[ $item == $p ]]; then verdict=${actions[$i]}; break 2; fi
    done
  done
  if [ "$verdict" != keep ]; then
    echo "$item" >>"$work/drop.lst"
    [ "$verdict" = drop-referenced ] && referenced[$item]=1
    saved[$i]=$((${saved[$i]:-0} + $(stat -c %s "$work/items/$item")))
  else
    kept[$item]=1
  fi
done <"$work/all.lst"
set +f

# The locale indexes: dumped, stripped of the locales dropped, compiled again and put back.
mkdir "$work/index"
: >"$work/index.lst"
# derb and genrb take relative paths only (and no "./").
for item in "${!kept[@]}"; do
  [[ $item == res_index.res || $item == */res_index.res ]] || continue
  tree=${item%res_index.res}
  txt=txt/$tree index=index/$tree
  mkdir -p "$work/$txt" "$work/$index"
  (cd "$work" && "$derb" -c "items/$item") >"$work/$txt/res_index.txt" 2>"$work/derb.err" ||
    die "cannot read $item: $(cat "$work/derb.err")"
  # An index is looked up without fallback to root, as ICU's own build marks it.
  while IFS= read -r l; do
    [ "$l" = "res_index{" ] && l="res_index:table(nofallback){"
    if [[ $l =~ ^[[:space:]]+([A-Za-z0-9_]+)[[:space:]]*\{[[:space:]]*\"\"[[:space:]]*\}[[:space:]]*$ ]] &&
      [ -z "${kept[$tree${BASH_REMATCH[1]}.res]:-}" ]; then
      continue
    fi
    printf '%s\n' "$l"
  done <"$work/$txt/res_index.txt" >"$work/$txt/res_index.kept"
  mv "$work/$txt/res_index.kept" "$work/$txt/res_index.txt"
  (cd "$work" && "$genrb" -q -e UTF-8 -s "${txt%/}" -d "${index%/}" res_index.txt) ||
    die "cannot compile the index of $item"
  echo "$item" >>"$work/index.lst"
done

# icupkg refuses to drop what a kept item names, and says what; only a drop-referenced item may be.
if ! "$icupkg" -r "$work/drop.lst" "$work/$pkg.dat" "$work/trimmed/$pkg.dat" >"$work/icupkg.err" 2>&1; then
  grep -q 'depends on missing item' "$work/icupkg.err" ||
    die "icupkg cannot drop what icu_data.txt drops: $(cat "$work/icupkg.err")"
  while read -r _ user _ _ _ _ needed; do
    [ -n "${referenced[$needed]:-}" ] || die "$user needs $needed, which icu_data.txt drops"
  done < <(grep 'depends on missing item' "$work/icupkg.err")
  "$icupkg" --ignore-deps -r "$work/drop.lst" "$work/$pkg.dat" "$work/trimmed/$pkg.dat" >"$work/icupkg.err" 2>&1 ||
    die "icupkg cannot drop what icu_data.txt drops: $(cat "$work/icupkg.err")"
fi
"$icupkg" --ignore-deps -a "$work/index.lst" -s "$work/index" "$work/trimmed/$pkg.dat" >/dev/null 2>"$work/icupkg.err" ||
  die "cannot put the locale indexes back: $(cat "$work/icupkg.err")"
"$genccode" -q -a gcc -e "$entry" -d "$work" -f data "$work/trimmed/$pkg.dat"
"$cc" -shared -nostdlib -Wl,-soname,"$soname" -Wl,-z,noexecstack -o "$work/lib.so" "$work/data.S"

# The result must read back as the data it was made of.
data_of "$work/lib.so" "$work/check.dat"
cmp -s "$work/check.dat" "$work/trimmed/$pkg.dat" || die "the new library does not hold the data it was made of"
[ "$("$icupkg" -l "$work/trimmed/$pkg.dat" 2>/dev/null | wc -l)" = "${#kept[@]}" ] || die "the new data lost an item kept"

chmod 0644 "$work/lib.so"
mv "$work/lib.so" "$out"
for i in "${!texts[@]}"; do
  [ -n "${saved[$i]:-}" ] && printf 'icu_data: -%6s KiB  %s\n' $((saved[$i] / 1024)) "${texts[$i]}"
done
echo "icu_data: ${#kept[@]} of $(wc -l <"$work/all.lst") items kept, $(($(stat -L -c %s "$in") / 1024)) KiB -> $(($(stat -L -c %s "$out") / 1024)) KiB"

#!/bin/sh
# Runs tavorin-cli on a library and compares with the expected outputs.
# Usage: tavorin_cli_test.sh CLI LIBRARY EXPECTED_DIR [SUITE [LIBRARY_HERE]]
# SUITE: fixture (the default: the small test library) or sample (the sample disc's CAB folder).
# LIBRARY_HERE is the library as this shell reaches it, where the program sees it under another name
# (a Windows program under Wine: drive Z:).
set -u
cli=$1 lib=$2 expected=$3 suite=${4:-fixture} here=${5:-$2}
# The library in picture addresses: file:///srv/lib, or on Windows file:///Z:/srv/lib.
case $lib in
/*) address=$lib ;;
*) address=/$lib ;;
esac
out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
fail=0

# name | arguments (word-split) | expected exit code | optional last argument, blanks kept
check() {
    name=$1 args=$2 code=$3
    # shellcheck disable=SC2086
    if [ $# -ge 4 ]; then
        "$cli" --dir "$lib" $args "$4" >"$out/$name" 2>"$out/$name.err"
    else
        "$cli" --dir "$lib" $args >"$out/$name" 2>"$out/$name.err"
    fi
    rc=$?
    if [ "$rc" != "$code" ]; then
        echo "FAIL $name: exit $rc, expected $code"; cat "$out/$name.err"; fail=1
    fi
    if [ -f "$expected/$name" ]; then
        # the installation folder appears in picture addresses
        sed "s|@DIR@|$address|g" "$expected/$name" >"$out/$name.want"
        if ! cmp -s "$out/$name" "$out/$name.want"; then
            echo "FAIL $name: output differs"; diff "$out/$name.want" "$out/$name" | head -20; fail=1
        fi
    fi
    if [ "$code" = 2 ] && [ "$(wc -l <"$out/$name.err")" != 1 ]; then
        echo "FAIL $name: expected one line on stderr"; cat "$out/$name.err"; fail=1
    fi
}

case $suite in
fixture | sample) ;;
*) echo "unknown suite $suite"; exit 2 ;;
esac

if [ "$suite" = fixture ]; then
check books books 0
check books.raw "--raw books" 0
check chapters-B1 "chapters B1" 0
check chapters-none "chapters NONE" 0
check header-B1 "header B1" 0
check header-B30 "header B30" 0
check page-2 "page 2" 0
check page-1.raw "page 1 --raw" 0
check page-deleted "page 3" 1
check search-mode0 "search فصل" 0
check search-mode1 "search --mode 1" 0 "متن  دو"
check search-folded "search --mode 2" 0 "فصل يك"
check result-page-2 "result-page 2 --mode 2" 0 "فصل يك"
check result-page-deleted "result-page 3 x" 1
check bad-mode "search --mode 3 x" 2
check header-missing "header XX" 1
check no-command "" 2
check unknown "frobnicate" 2
check extra "books B1" 2
check bad-recno "page 2x" 2
"$cli" --dir "$lib/nowhere" books >/dev/null 2>"$out/missing.err"
if [ $? != 2 ] || [ "$(wc -l <"$out/missing.err")" != 1 ]; then
    echo "FAIL missing tables: expected exit 2 and one line"; cat "$out/missing.err"; fail=1
fi
# One damaged chapter (record 2: its memo block points past the end of the memo file): the search
# lists the others and names it on stderr, exit 3; its page is the one saying it cannot be read.
damaged="$out/damaged"
cp -r "$here" "$damaged"
python3 - "$damaged/data/LibList.dbf" <<'PY'
import sys
path = sys.argv[1]
with open(path, "r+b") as f:
    d = f.read()
    header, length = int.from_bytes(d[8:10], "little"), int.from_bytes(d[10:12], "little")
    at, pos = 32, 1
    while d[at] != 0x0D:
        if d[at:at + 11].rstrip(b"\0") == b"DSC":
            width = d[at + 16]
            break
        pos += d[at + 16]
        at += 32
    f.seek(header + length + pos)
    f.write(b"999999999".rjust(width))
PY
# Without an index the search says so in one line and scans; with one (built by index, which passes
# over the damaged chapter) the results and the chapter named are the same, and nothing more is said.
for with in scan index; do
    if [ "$with" = index ]; then
        "$cli" --dir "$damaged" index >"$out/dmg-index" 2>&1 && grep -q "built" "$out/dmg-index" &&
            grep -q "1 chapters could not be read" "$out/dmg-index" &&
            "$cli" --dir "$damaged" index | grep -q "is sound" ||
            { echo "FAIL index of the damaged library"; cat "$out/dmg-index"; fail=1; }
    fi
    "$cli" --dir "$damaged" search --mode 1 "متن" >"$out/dmg" 2>"$out/dmg.err"
    rc=$?
    notes=$([ "$with" = scan ] && echo 2 || echo 1)
    if [ "$rc" != 3 ] || [ "$(cut -f1 "$out/dmg" | tr '\n' ' ')" != "1 5 " ] ||
        [ "$(wc -l <"$out/dmg.err")" != "$notes" ] || ! grep -q "record 2 skipped: .*record 2" "$out/dmg.err"; then
        echo "FAIL damaged search ($with): exit $rc"; cat "$out/dmg" "$out/dmg.err"; fail=1
    fi
done
"$cli" --dir "$damaged" page 2 >"$out/dmg-page" 2>"$out/dmg-page.err"
rc=$?
if [ "$rc" != 3 ] || ! grep -q "متن اين فصل قابل خواندن نمي باشد" "$out/dmg-page" ||
    ! grep -q "فصل يک" "$out/dmg-page" || [ "$(wc -l <"$out/dmg-page.err")" != 1 ]; then
    echo "FAIL damaged page: exit $rc"; cat "$out/dmg-page" "$out/dmg-page.err"; fail=1
fi
"$cli" --dir "$damaged" result-page 2 x >/dev/null 2>&1
[ $? = 3 ] || { echo "FAIL damaged result-page: expected exit 3"; fail=1; }
"$cli" --help | grep -q "3 chapters whose text cannot be read" || { echo "FAIL --help names exit 3"; fail=1; }
fi

# The vowelled Arabic Qurans found by words typed bare; a word typed with its marks is compared exactly.
if [ "$suite" = sample ]; then
    check sample-search-bism "search" 0 "بسم"
    check sample-search-bism-mode1 "search --mode 1" 0 "بسم"
    check sample-search-rahman "search" 0 "الرحمن"
    check sample-search-basmala-mode2 "search --mode 2" 0 "بسم الله الرحمن الرحيم"
    check sample-search-vowelled-mode1 "search --mode 1" 0 "بِسْمِ"
    check sample-result-page-1 "result-page 1 --mode 1" 0 "بسم الله"
    # The Uthmani Quran (records 1 to 114) found by today's spelling about as often as the plain one
    # (115 to 228): alef wasla, the superscript alef, the waw that carries it, hamza and alef.
    check sample-search-kitab "search --mode 1" 0 "الكتاب"
    check sample-search-salat "search --mode 1" 0 "الصلاة"
    check sample-search-amanu "search --mode 1" 0 "آمنوا"
    check sample-search-ibrahim "search --mode 1" 0 "ابراهيم"
    # A verse's first word has a blank before it: the opening mode finds al-Baqara in both.
    check sample-search-khatama "search" 0 "ختم"
    # The page shows the Uthmani text as written; --raw gives the references the table holds.
    "$cli" --dir "$lib" page 2 >"$out/baqara" 2>&1
    grep -q "ذَٰلِكَ ٱلۡكِتَٰبُ لَا رَيۡبَۛ فِيهِۛ" "$out/baqara" || { echo "FAIL page 2: not as written"; fail=1; }
    "$cli" --dir "$lib" --raw page 2 >"$out/baqara.raw" 2>&1
    grep -q "&#1648;" "$out/baqara.raw" || { echo "FAIL page 2 --raw: no reference"; fail=1; }
fi
[ $fail = 0 ] && echo "all tavorin-cli checks passed"
exit $fail

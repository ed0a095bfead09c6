#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets from the committed fixtures.

Usage: make_seeds.py FIXTURES_DIR OUT_DIR
  OUT_DIR/tables/  one input per fixture table: kind byte, the table's length (4 bytes, little endian),
                   the table, then its memo file (fuzz_tables.cpp reads this form)
  OUT_DIR/search/  option byte, a term, a zero byte, then a memo file's bytes as the text
"""
import os
import sys

fixtures, out = sys.argv[1], sys.argv[2]
tables, search = os.path.join(out, "tables"), os.path.join(out, "search")
os.makedirs(tables, exist_ok=True)
os.makedirs(search, exist_ok=True)

sources = []
for folder in (os.path.join(fixtures, "dbf"), os.path.join(fixtures, "library", "data")):
    for name in sorted(os.listdir(folder)):
        if name.lower().endswith(".dbf"):
            sources.append(os.path.join(folder, name))

terms = ["متن".encode("cp1256"), "فصل يک".encode("cp1256"), b"x", "الكتاب".encode("cp1256"),
         "الصلاة".encode("cp1256"), "آمنوا".encode("cp1256")]
for n, path in enumerate(sources):
    stem = path[:-4]
    memo, kind = b"", b"n"
    for ext, k in ((".fpt", b"f"), (".FPT", b"f"), (".dbt", b"d"), (".DBT", b"d")):
        if os.path.exists(stem + ext):
            memo, kind = open(stem + ext, "rb").read(), k
            break
    table = open(path, "rb").read()
    name = os.path.basename(stem)
    with open(os.path.join(tables, name), "wb") as f:
        f.write(kind + len(table).to_bytes(4, "little") + table + memo)
    if memo:
        for option, term in enumerate(terms):
            with open(os.path.join(search, "%s-%d" % (name, option)), "wb") as f:
                f.write(bytes([option % 3]) + term + b"\0" + memo)

# Uthmani verses as the disc holds them: the characters the code page lacks as references.
def held(text):
    out = b""
    for c in text:
        try:
            out += c.encode("cp1256")
        except UnicodeEncodeError:
            out += b"&#%d;" % ord(c)
    return out

verses = "ذَٰلِكَ ٱلْكِتَٰبُ لَا رَيْبَ ۛ فِيهِ ۛ هُدًى لِّلْمُتَّقِينَ (2)\r ٱلَّذِينَ يُؤْمِنُونَ بِٱلْغَيْبِ وَيُقِيمُونَ ٱلصَّلَوٰةَ (3)\r إِنَّ ٱلَّذِينَ ءَامَنُوا۟ وَمُوسَىٰٓ إِبْرَٰهِۦمَ"
for option, term in enumerate(terms):
    with open(os.path.join(search, "uthmani-%d" % option), "wb") as f:
        f.write(bytes([option % 3]) + term + b"\0" + held(verses))

# Terms whose every letter has spellings, and terms typed with the marks the Uthmani script writes in
# other shapes (its sukun, the open tanween forms).
shaped = "بِسۡمِ ٱللَّهِ عَظِيمٞ وَهُدٗى يَسۡـَٔلُونَكَ ءَامَنُوا۟ (5)"
for n, term in enumerate(["أ", "اا", "آ", "آيا", "بِسْمِ", "عَظِيمٌ", "هُدًى"]):
    with open(os.path.join(search, "spelled-%d" % n), "wb") as f:
        f.write(bytes([n % 3]) + held(term) + b"\0" + held(verses + "\r " + shaped))

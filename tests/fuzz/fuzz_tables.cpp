// Fuzz target of the table engine: a table and its memo file from the input, opened and read whole
// as the reader reads a catalogue (fields, memos, the chapter order, chapter pages). Input: a kind
// byte ('f' a FoxPro memo, 'd' a dBase memo, else none), the table's length (4 bytes, little endian),
// the table, then the memo file.

#include "reader/library/catalogue.h"
#include "reader/helpers/dbf.h"
#include "reader/platform/mapped_read.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace tavorin;

namespace {
const fs::path& folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "tavorin-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

void write(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                              static_cast<std::streamsize>(size));
}

volatile size_t sink;
void touch(std::string_view v) {
    size_t s = 0;
    for (char c : v)
        s += static_cast<unsigned char>(c);
    sink = s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const char kind = static_cast<char>(data[0]);
    size_t tableLength = data[1] | data[2] << 8 | data[3] << 16 | static_cast<size_t>(data[4]) << 24;
    if (tableLength > size - 5) tableLength = size - 5;
    const fs::path dir = folder();
    for (const char* ext : {"LibList.dbf", "LibList.fpt", "LibList.dbt"})
        fs::remove(dir / ext);
    write(dir / "LibList.dbf", data + 5, tableLength);
    if (kind == 'f' || kind == 'd')
        write(dir / (kind == 'f' ? "LibList.fpt" : "LibList.dbt"), data + 5 + tableLength, size - 5 - tableLength);
    try {
        const dbf::Table t = dbf::Table::open(dir / "LibList.dbf");
        for (uint32_t r = 1; r <= t.recordCount() && r <= 2000; ++r) {
            sink = t.deleted(r);
            for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) {
                touch(t.raw(r, f));
                sink = static_cast<size_t>(t.number(r, f) != 0) + t.logical(r, f);
                const char type = t.fields()[static_cast<size_t>(f)].type;
                if (type != 'M' && type != 'G' && type != 'P') continue;
                try {
                    readMapped([&] { touch(t.memo(r, f)); });
                } catch (const ReaderError&) {
                }
            }
        }
        // As a chapter table, when it has the fields of one.
        ChapterTable chapters(dbf::Table::open(dir / "LibList.dbf"));
        for (uint32_t r : chapters.indexOrder()) {
            if (r > 2000) break;
            chapters.go(r);
            try {
                touch(chapterPageBody(chapters));
            } catch (const UnreadableChapter&) {
            }
        }
    } catch (const ReaderError&) {
    }
    return 0;
}

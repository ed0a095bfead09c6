#pragma once
// The boundary between the cores' cp1256 byte strings and the toolkit's Unicode strings.

#include "reader/helpers/cp1256.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavorin {

inline QString toQ(std::string_view cp1256Bytes) {
    // Written in place from a table of its own: a chapter is megabytes, converted while the reader waits.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = char16_t(cp1256::toUnicode(static_cast<unsigned char>(b)));
        return t;
    }();
    QString out(qsizetype(cp1256Bytes.size()), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (unsigned char c : cp1256Bytes)
        *o++ = table[c];
    return out;
}

inline std::string fromQ(const QString& text, cp1256::Unmapped unmapped = cp1256::Unmapped::Question) {
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string u32(ucs4.begin(), ucs4.end());
    return cp1256::fromUnicode(u32, unmapped);
}

// A text of the catalogue's kind (a title, a passage, a search term, notes, a page's HTML) as the reader
// shows it: its references as the characters they stand for.
inline QString toQText(std::string_view cp1256Bytes) {
    const std::u32string u32 = cp1256::textToUnicode(cp1256Bytes);
    return QString::fromUcs4(u32.data(), qsizetype(u32.size()));
}

// And back: what the code page lacks as references, so that nothing typed, pasted or copied is lost.
inline std::string fromQText(const QString& text) {
    return fromQ(text, cp1256::Unmapped::Reference);
}

// A text of the reader's own (caption, message, tool tip), written in UTF-8 in the source, as the
// windows show it: through code page 1256, as every text of the reader is held.
inline QString ui(std::string_view utf8) {
    return toQ(cp1256::fromUtf8(utf8));
}

// A path as the toolkit names files (pictures, sounds, icons): its Unicode name.
inline QString toQPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// A path inside a message: set off by a left-to-right mark on each side (the direction mark that code
// page 1256 holds, so that it passes the cores), inside which the message box keeps it left to right
// (keepMarkedPathsLeftToRight): a right-to-left text keeps it in its own direction.
inline QString pathInMessage(const std::filesystem::path& path) {
    return QChar(0x200E) + toQPath(path) + QChar(0x200E);
}

// A message as it is shown: what stands between two left-to-right marks is also embedded left to
// right (the marks alone would let a Persian folder name reorder the path around it). An embedding,
// not an isolate: the toolkit's text layout does not know isolates.
inline QString keepMarkedPathsLeftToRight(QString text) {
    const QChar mark(0x200E);
    for (qsizetype from = text.indexOf(mark); from >= 0; from = text.indexOf(mark, from)) {
        const qsizetype to = text.indexOf(mark, from + 1);
        if (to < 0) break;
        text.insert(to, QChar(0x202C));
        text.insert(from + 1, QChar(0x202A));
        from = to + 3;
    }
    return text;
}

// A file name the toolkit gives (a file dialog's choice) as a path, from its Unicode name: on Windows
// a narrow text would be read byte by byte.
inline std::filesystem::path fromQPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

// An address already encoded (fileUrl, helpers/path_text.h) for the HTML view.
inline QUrl toQUrl(std::string_view encoded) {
    return QUrl::fromEncoded(QByteArray(encoded.data(), qsizetype(encoded.size())), QUrl::StrictMode);
}

} // namespace tavorin

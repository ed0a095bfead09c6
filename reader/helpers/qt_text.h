#pragma once
// The boundary between the cores' cp1256 byte strings and the toolkit's Unicode strings.

#include "reader/helpers/cp1256.h"

#include <QList>
#include <QString>
#include <string>
#include <string_view>

namespace tavorin {

inline QString toQ(std::string_view cp1256Bytes) {
    QString out;
    out.reserve(int(cp1256Bytes.size()));
    for (unsigned char c : cp1256Bytes)
        out.append(QChar(char16_t(cp1256::toUnicode(c))));
    return out;
}

inline std::string fromQ(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string u32(ucs4.begin(), ucs4.end());
    return cp1256::fromUnicode(u32);
}

} // namespace tavorin

/*
 * Converts identifier entries to and from their fixed record image, and keeps the letter case of a
 * declared name as a 64-bit mask beside its upper-case key. The two conversions mirror each other
 * field by field, so a new stored field has to be added to both. Links and spelling do not survive
 * the trip, nor does a name beyond the record's 20 characters.
 */
#include "scanner/symbols/ident_entry.h"

#include <algorithm>
#include <cstring>

namespace kaldo {

namespace {
constexpr std::uint8_t Flag(bool b) { return b ? 1 : 0; }
}  // namespace

IdentRecord ToRecord(const IdentEntry& e) {
    // Zeroes the pointer slots and reserved bytes, which nothing below assigns.
    IdentRecord r{};
    r.name.assign(e.name.view());
    r.identClass = static_cast<std::uint8_t>(e.identClass);
    r.declLine = e.declLine.line;
    r.declSubLine = e.declLine.subLine;
    r.fileNumber = e.fileNumber;
    r.typeInitial = static_cast<std::uint8_t>(e.typeInitial);
    r.typeUnitNumber = e.typeUnitNumber;
    r.fieldsUnitNumber = e.fieldsUnitNumber;
    r.level = e.level;
    r.dataType = static_cast<std::uint8_t>(e.dataType);
    r.refFilter = static_cast<std::uint8_t>(e.refFilter);
    r.active = Flag(e.active);
    r.isExternal = Flag(e.isExternal);
    r.xrefEnabled = Flag(e.xrefEnabled);
    r.isAbsolute = Flag(e.isAbsolute);
    r.isForward = Flag(e.isForward);
    r.awaitingBody = Flag(e.awaitingBody);
    r.isFar = Flag(e.isFar);
    r.isInterrupt = Flag(e.isInterrupt);
    r.isPublic = Flag(e.isPublic);
    r.isInline = Flag(e.isInline);
    r.isPacked = Flag(e.isPacked);
    r.isFile = Flag(e.isFile);
    r.isSet = Flag(e.isSet);
    r.isPointer = Flag(e.isPointer);
    r.isFunctionType = Flag(e.isFunctionType);
    r.isArray = Flag(e.isArray);
    r.isVirtual = Flag(e.isVirtual);
    return r;
}

IdentKeyText Spelling(const IdentEntry& e) {
    IdentKeyText s = e.name;
    std::uint64_t lower;
    // Copied as raw bytes here and in SetSpelling, so bit i returns as bit i whatever the
    // machine's byte order.
    std::memcpy(&lower, e.lowerCase, sizeof lower);
    // Setting bit 5 turns an upper-case letter into lower case: 'R' (0x52) becomes 'r' (0x72). For
    // WRITELN written as "WriteLn" the mask is 0x5E, bits 1 to 4 and 6. A key has at most 63
    // characters, so the shift stays below 64.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(s[i] | (lower >> i & 1u) << 5);
    return s;
}

void SetSpelling(IdentEntry& e, std::string_view written) {
    // Without branches on the characters: a declaration's name is short, its case mixed.
    std::uint64_t lower = 0;
    unsigned differs = written.size() != e.name.size() ? 1u : 0u;
    const std::size_t n = std::min(written.size(), e.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(written[i]);
        // Characters below 'a' wrap to large unsigned values, so one comparison tests both ends of
        // the range.
        const unsigned isLower = static_cast<unsigned>(c - 'a') < 26u ? 1u : 0u;
        // Folds the letter to upper case and compares it with the key; the OR keeps any mismatch
        // to the end.
        differs |= (c - (isLower << 5)) ^ static_cast<unsigned char>(e.name[i]);
        lower |= std::uint64_t{isLower} << i;
    }
    // A zero mask makes Spelling return the key itself, and also replaces a spelling kept earlier.
    if (differs != 0) lower = 0;
    std::memcpy(e.lowerCase, &lower, sizeof lower);
}

IdentEntry FromRecord(const IdentRecord& r) {
    // Leaves links, mask and shared-layer flags empty; the entry is in no bucket chain yet.
    IdentEntry e{};
    e.name.assign(r.name.view());
    // The enum's underlying type is one byte, so it can hold values outside the named classes;
    // check the range before using it as an index.
    e.identClass = static_cast<IdentClass>(r.identClass);
    e.declLine = {r.declLine, r.declSubLine};
    e.fileNumber = r.fileNumber;
    e.typeInitial = static_cast<char>(r.typeInitial);
    e.typeUnitNumber = r.typeUnitNumber;
    e.fieldsUnitNumber = r.fieldsUnitNumber;
    e.level = r.level;
    e.dataType = static_cast<DataType>(r.dataType);
    e.refFilter = static_cast<RefRecording>(r.refFilter);
    // Any nonzero byte counts as true, though ToRecord writes just 0 or 1.
    e.active = r.active != 0;
    e.isExternal = r.isExternal != 0;
    e.xrefEnabled = r.xrefEnabled != 0;
    e.isAbsolute = r.isAbsolute != 0;
    e.isForward = r.isForward != 0;
    e.awaitingBody = r.awaitingBody != 0;
    e.isFar = r.isFar != 0;
    e.isInterrupt = r.isInterrupt != 0;
    e.isPublic = r.isPublic != 0;
    e.isInline = r.isInline != 0;
    e.isPacked = r.isPacked != 0;
    e.isFile = r.isFile != 0;
    e.isSet = r.isSet != 0;
    e.isPointer = r.isPointer != 0;
    e.isFunctionType = r.isFunctionType != 0;
    e.isArray = r.isArray != 0;
    e.isVirtual = r.isVirtual != 0;
    return e;
}

}  // namespace kaldo

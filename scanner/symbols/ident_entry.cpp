#include "scanner/symbols/ident_entry.h"

namespace kaldo {

namespace {
constexpr std::uint8_t Flag(bool b) { return b ? 1 : 0; }
}  // namespace

IdentRecord ToRecord(const IdentEntry& e) {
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
    r.refFilter = e.refFilter;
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
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((e.lowerCase[i / 8] >> (i % 8) & 1u) != 0) s[i] = static_cast<char>(s[i] - 'A' + 'a');
    return s;
}

void SetSpelling(IdentEntry& e, std::string_view written) {
    std::uint8_t lower[3] = {};
    bool spells = written.size() == e.name.size();
    for (std::size_t i = 0; spells && i < written.size(); ++i) {
        const char c = written[i];
        if (c >= 'a' && c <= 'z') {
            lower[i / 8] = static_cast<std::uint8_t>(lower[i / 8] | 1u << (i % 8));
            spells = c - 'a' + 'A' == e.name[i];
        } else {
            spells = c == e.name[i];
        }
    }
    for (std::size_t k = 0; k < 3; ++k) e.lowerCase[k] = spells ? lower[k] : 0;
}

IdentEntry FromRecord(const IdentRecord& r) {
    IdentEntry e{};
    e.name.assign(r.name.view());
    e.identClass = static_cast<IdentClass>(r.identClass);
    e.declLine = {r.declLine, r.declSubLine};
    e.fileNumber = r.fileNumber;
    e.typeInitial = static_cast<char>(r.typeInitial);
    e.typeUnitNumber = r.typeUnitNumber;
    e.fieldsUnitNumber = r.fieldsUnitNumber;
    e.level = r.level;
    e.dataType = static_cast<DataType>(r.dataType);
    e.refFilter = r.refFilter;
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

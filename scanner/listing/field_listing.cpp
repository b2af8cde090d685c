#include "scanner/listing/field_listing.h"

#include "params/pstr.h"
#include "scanner/listing/page_writer.h"

namespace kaldo {

namespace {

void WriteMissingFields(Scan& scan, std::string_view indent, const IdentEntry* firstField,
                        std::string_view message) {
    if (firstField != nullptr) return;  // a known field list has no lines of its own at these levels
    PStr<MaxListingLine> line{};
    line.append(indent);
    line.append(message);
    WriteListingLine(scan, line.view());
}

}  // namespace

void WriteRecordFields(Scan& scan, std::string_view indent, const IdentEntry* firstField) {
    WriteMissingFields(scan, indent, firstField, "No record fields defined.");
}

void WriteObjectFields(Scan& scan, std::string_view indent, const IdentEntry* firstField) {
    WriteMissingFields(scan, indent, firstField, "No object fields defined.");
}

}  // namespace kaldo

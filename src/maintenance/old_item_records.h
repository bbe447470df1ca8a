#pragma once
// The item records of older versions. An item file of every version is a
// big-endian 16-bit count followed by variable-length records; the records
// grew over the releases:
//
//   8.0-12.4   20 material types; size fields by the old numbering (Desc1 a
//              word for 1-9, 12, 13, 15-17; Desc2 a word for 1-12, 15, 16, a
//              byte for 13, 14, 17; Desc3 a byte for 12, 14, 15); no grade
//              suffix; camber only for types 1-9.
//   12.5       24 types, size fields as today; no grade suffix; camber for
//              1-9, 23 and 24.
//   13.0-15.1  as 12.5 with a 10-byte grade suffix after the grade.
//   15.2-17.1  a 12-byte grade suffix; camber also for plate and checkered
//              plate (10, 11).
//
// None has the equipment and crane hours of the current record, which read
// as 0. Two-byte numbers are big-endian, texts Windows-1252 without
// terminator. The readers take the files of other machines and old backups:
// every length is checked against the bytes present.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/material_item.h"

namespace kv {

enum class OldItemLayout { From80To124, Of125, From130To151, From152To171 };

// Versions up to 12.4 numbered 20 types: 16 (round tube) is today's 17, and
// 17..20 (pipe, rod, rebar, bolt) are today's 19..22. 0 outside 1..20.
int CurrentTypeOfOldType(int oldType);

// Decodes the record at pos of a file of `fileType` (a number of the layout's
// own numbering) into item, whose MaterialType becomes `currentType`. On
// success pos moves past the record and the result is empty; otherwise pos is
// unchanged and the result says what is wrong (a header no record can have,
// or bytes that end inside the record).
std::string DecodeOldItemRecord(std::string_view bytes, std::size_t& pos, OldItemLayout layout, int fileType,
                                int currentType, TMaterialItem& item);

// A whole old item file: the count and that many records. Raises KvError,
// naming the file and the record, when the bytes end early or a record is
// damaged. Bytes after the last record are ignored, as the old versions did.
std::vector<TMaterialItem> DecodeOldItemFile(std::string_view bytes, OldItemLayout layout, int fileType,
                                             int currentType, const std::string& name);

}  // namespace kv

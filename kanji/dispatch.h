// Choosing the converter for a pair of encoding codes.
#pragma once

#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "kanji/converters.h"

namespace zed {

// Indexed by source * 3 + target, codes as in KanjiCode. The diagonal is null: converting an
// encoding to itself is a plain copy of the input, which the caller makes.
extern const Converter ConverterTable[9];

// The source code to convert from, given the caller's `before`:
//   -1           detection with katakana taken as EUC-JP and EUC-JP when nothing decides;
//   below -1     detection with options from n = -before (two's complement, 32 bits): bit 1
//                katakana bytes as Shift_JIS, bit 2 SS2 katakana as EUC-JP, bit 3 EUC-JP when
//                nothing decides; an undecided answer becomes EUC-JP with bit 3, else Shift_JIS;
//   0 or more    as it is (codes above 2 mean a plain copy to the caller).
int32_t SettleSource(ByteView in, int32_t before);

}  // namespace zed

// Shift_JIS <-> EUC-JP: no shift state, one output unit per input unit.
#include <cstddef>

#include "frame/cpu.h"
#include "kanji/converters.h"
#include "kanji/sjis_euc_unit.h"
#include "kanji/twins.h"

namespace zed {

bool SjisToEucPlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kSjisEucReserve)) return false;
    SjisToEucUnit(in, i, out);
  }
  return true;
}

bool EucToSjisPlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kSjisEucReserve)) return false;
    EucToSjisUnit(in, i, out);
  }
  return true;
}

bool SjisToEuc(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:   // no twin of its own: the one below
    case SimdLevel::kSsse3:  // likewise
    case SimdLevel::kSse2: return SjisToEucSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return SjisToEucPlain(in, out);
}

bool EucToSjis(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return EucToSjisSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return EucToSjisPlain(in, out);
}

}  // namespace zed

// KanaToKanji with blocks of sixteen bytes that hold no half-width character, which pass
// unchanged, copied at once, the growth checks batched, and each half-width character widened by
// one lookup in a table that already holds the choice between a base alone and a base with its
// mark.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/sjis_blocks.h"
#include "width/width.h"
#include "width/width_fast.h"
#include "width/width_tables.h"

namespace zed {
namespace {

// What one half-width character becomes given the byte after it: its form, and whether it took
// that byte as its mark.
struct KanaStep {
  FullWidthForm form;
  bool takes_mark;
};

// The byte after a half-width character as a column of KanaStepTable: 1 for the voiced mark,
// 2 for the semi-voiced mark, 0 for anything else or no byte at all.
constexpr size_t MarkColumn(uint8_t next) {
  return next == kVoicedMark ? 1 : next == kSemiVoicedMark ? 2 : 0;
}

// For every half-width byte and each column, the step the plain loop takes: a base combines with
// a mark that it takes, and everything else, a mark that follows no base included, widens alone.
using KanaSteps = std::array<std::array<KanaStep, 3>, std::size(KanaTable)>;

constexpr KanaSteps MakeKanaStepTable() {
  KanaSteps steps{};
  for (unsigned b = kFirstKana; b <= kSemiVoicedMark; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const KanaStep alone = {KanaTable[b - kFirstKana], false};
    auto& row = steps[b - kFirstKana];
    row = {alone, alone, alone};
    if (IsVoicedBase(byte) && VoicedKanaTable[b - kFirstVoicedBase] != kNoForm)
      row[MarkColumn(kVoicedMark)] = {VoicedKanaTable[b - kFirstVoicedBase], true};
    if (IsSemiVoicedBase(byte))
      row[MarkColumn(kSemiVoicedMark)] = {SemiVoicedKanaTable[b - kFirstSemiVoicedBase], true};
  }
  return steps;
}
constexpr KanaSteps KanaStepTable = MakeKanaStepTable();

static_assert(MarkColumn(kVoicedMark) == 1 && MarkColumn(kSemiVoicedMark) == 2 &&
              MarkColumn(0) == 0);
// Twenty bases take the voiced mark and five the semi-voiced one.
constexpr bool MarkCountsAreTwentyAndFive() {
  size_t voiced = 0, semi_voiced = 0;
  for (const auto& row : KanaStepTable) {
    voiced += row[1].takes_mark;
    semi_voiced += row[2].takes_mark;
  }
  return voiced == 20 && semi_voiced == 5;
}
static_assert(MarkCountsAreTwentyAndFive());

// Copies the characters at `from` to `to`, looking at `count` blocks of sixteen bytes, while no
// half-width character begins in a block; returns how many bytes it copied, all of them whole
// characters. A block that ends in the lead byte of a character is copied but for that byte, so
// the next block begins with the character; the first half-width character stops the copy
// before it.
__attribute__((target("sse2"))) size_t CopyUntilKanaSse2(const uint8_t* from, size_t count,
                                                         uint8_t* to) {
  size_t copied = 0;
  for (size_t k = 0; k < count; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + copied));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + copied), x);
    if (_mm_movemask_epi8(x) == 0) {  // no byte of 0x80 or above: sixteen one-byte characters
      copied += 16;
      continue;
    }
    const uint32_t seconds = SecondBytes(LeadBytesSse2(x));
    const uint32_t kana = KanaBytesSse2(x) & ~seconds;
    if (kana != 0) return copied + static_cast<size_t>(__builtin_ctz(kana));
    copied += (seconds & 1u << 16) != 0 ? 15 : 16;
  }
  return copied;
}

}  // namespace

bool KanaToKanjiFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = WidthUsesSse2();
  uint8_t batch[kWidthBatchSize + kWidthBatchSlack];
  size_t i = 0;
  while (i < n) {
    // The growth check of the next character, exactly as the plain loop makes it.
    if (!out.Reserve(kWidthReserve)) return false;
    // Every later check passes while no more than Room() - reserve bytes were written before
    // its character, so those characters run without one (debug builds: the whole room is
    // reserved).
    out.UnitsThatFit(kWidthReserve);
    const uint32_t last_start = std::min(out.Room() - kWidthReserve, kWidthBatchSize);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      const uint8_t b = p[i];
      if (IsHalfWidthKana(b)) {
        if (!HasBytes(in, i, 2)) {
          // The last byte: no mark follows it.
          std::memcpy(batch + w, &KanaTable[b - kFirstKana], 2);
          w += 2;
          i += 1;
          continue;
        }
        // A run of half-width characters. Within it a byte begins a character unless the byte
        // before took it as its mark; a base is never a mark, so that depends on the byte before
        // alone and the loop does not wait on where the last character ended. A taken mark is
        // part of the character before and writes nothing (its two bytes are written over).
        // The run stops before the last byte of the input, so each byte has one after it, and
        // after as many bytes as may begin characters within last_start.
        const size_t end = i + std::min<size_t>(n - 1 - i, (last_start - w) / 2 + 1);
        bool taken = false;
        do {
          const KanaStep& step = KanaStepTable[p[i] - kFirstKana][MarkColumn(p[i + 1])];
          std::memcpy(batch + w, &step.form, 2);
          w += taken ? 0 : 2;
          taken = step.takes_mark;
          i += 1;
        } while (i < end && IsHalfWidthKana(p[i]));
        i += taken ? 1 : 0;  // the mark that the last base took
        continue;
      }
      // Whole blocks where their last character still starts within last_start: a block's
      // characters start no later than w + 15, and a block copies at most sixteen bytes.
      if (sse2 && n - i >= 16 && last_start - w >= 15) {
        const size_t count = std::min<size_t>((n - i) / 16, (last_start - w - 15) / 16 + 1);
        const size_t copied = CopyUntilKanaSse2(p + i, count, batch + w);
        w += static_cast<uint32_t>(copied);
        i += copied;
        continue;
      }
      // The byte after a lead byte is its second byte, even one that looks like katakana.
      const uint32_t size = IsSjisLead(b) && HasBytes(in, i, 2) ? 2 : 1;
      batch[w] = b;
      batch[w + 1] = size == 2 ? p[i + 1] : 0;
      w += size;
      i += size;
    }
    out.Put(batch, w);
  }
  return true;
}

}  // namespace zed

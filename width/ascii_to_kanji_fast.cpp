// AsciiToKanji with the growth checks batched. Nothing of this function's own text passes
// unchanged (every printable byte widens), so the gain is in blocks of sixteen bytes found to be
// below 0x80 at once and widened by a plain table store per byte, into a local batch that goes
// into the work buffer at once.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/width.h"
#include "width/width_fast.h"
#include "width/width_tables.h"

namespace zed {
namespace {

// What each byte below 0x80 becomes: a printable one its full-width form, a control byte or
// 0x7F itself. Two bytes an entry, so that one copy writes any of them; only the first `size`
// count, and the rest is written over by the next character.
struct Widened {
  uint8_t bytes[2];
  uint8_t size;
};
using AsciiForms = std::array<Widened, 0x80>;
constexpr AsciiForms MakeAsciiFormTable() {
  AsciiForms forms{};
  for (unsigned b = 0; b < 0x80; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const FullWidthForm f =
        IsPrintableAscii(byte) ? FullWidthTable[b - kFirstPrintable] : FullWidthForm{byte, 0};
    forms[b] = {{f.lead, f.trail}, static_cast<uint8_t>(IsPrintableAscii(byte) ? 2 : 1)};
  }
  return forms;
}
constexpr AsciiForms AsciiFormTable = MakeAsciiFormTable();

struct Run {
  size_t read;
  uint32_t written;
};

// Widens the bytes below 0x80 at `from` into `to`, looking at `count` blocks of sixteen bytes
// and stopping before the first other byte (which may begin a two-byte character). A block of
// printable bytes alone, the common case, writes at fixed places; the others step by size.
__attribute__((target("sse2"))) Run WidenAsciiSse2(const uint8_t* from, size_t count, uint8_t* to) {
  // 0x20-0x7E: x - 0x20 as an unsigned byte is at most 0x5E.
  const __m128i first = _mm_set1_epi8(static_cast<char>(kFirstPrintable));
  const __m128i span = _mm_set1_epi8(static_cast<char>(kLastPrintable - kFirstPrintable));
  Run run{0, 0};
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* const block = from + 16 * k;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i d = _mm_sub_epi8(x, first);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, span), d)) == 0xFFFF) {
      for (size_t j = 0; j < 16; ++j)
        std::memcpy(to + run.written + 2 * j, &FullWidthTable[block[j] - kFirstPrintable], 2);
      run.written += 32;
      run.read += 16;
      continue;
    }
    // The top bit of each byte: set for 0x80 and above.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
    const size_t ascii = high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
    for (size_t j = 0; j < ascii; ++j) {
      const Widened& form = AsciiFormTable[block[j]];
      std::memcpy(to + run.written, form.bytes, 2);
      run.written += form.size;
    }
    run.read += ascii;
    if (ascii != 16) break;
  }
  return run;
}

}  // namespace

bool AsciiToKanjiFast(ByteView in, WorkBuffer& out) {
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
      if (b < 0x80) {
        // Whole blocks where their last character still starts within last_start: a block's
        // sixteen characters start no later than w + 30.
        if (sse2 && n - i >= 16 && last_start - w >= 30) {
          const size_t count = std::min<size_t>((n - i) / 16, (last_start - w - 30) / 32 + 1);
          const Run run = WidenAsciiSse2(p + i, count, batch + w);
          w += run.written;
          i += run.read;
          continue;
        }
      }
      if (IsPrintableAscii(b)) {
        std::memcpy(batch + w, &FullWidthTable[b - kFirstPrintable], 2);
        w += 2;
        i += 1;
      } else if (IsSjisLead(b) && HasBytes(in, i, 2)) {
        // The byte after a lead byte is its second byte, even one that looks like ASCII.
        batch[w] = b;
        batch[w + 1] = p[i + 1];
        w += 2;
        i += 2;
      } else {
        batch[w] = b;
        w += 1;
        i += 1;
      }
    }
    out.Put(batch, w);
  }
  return true;
}

namespace {
std::atomic<bool> g_sse2_allowed{true};
}  // namespace

bool WidthUsesSse2() noexcept {
  return Cpu().sse2 && g_sse2_allowed.load(std::memory_order_relaxed);
}
void SetWidthSse2ForTesting(bool enabled) noexcept {
  g_sse2_allowed.store(enabled, std::memory_order_relaxed);
}

}  // namespace zed

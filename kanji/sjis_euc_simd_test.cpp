// The SSE2 twins of SjisToEuc and EucToSjis: the lead arithmetic of their 16-byte blocks
// against a walk over the bytes, for every mask, and the converters at every level against
// their plain loops on text whose runs of ASCII, pairs and katakana end at every place in a
// block. Fast and plain must give the same bytes, the same result and the same heap resizes made
// at the same units (the heap keeps what the buffer held at each resize).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "frame/work_buffer.h"
#include "kanji/converters.h"
#include "kanji/kanji_test_util.h"
#include "kanji/mixed_blocks.h"
#include "tests/support/run.h"
#include "tests/support/twins.h"

namespace zed {
namespace {

using testing::Byte;
using testing::Hex;
using testing::Unit;

// ---- The lead arithmetic ----

// Bytes 0-15 stepped through as the unit loop steps: a lead-class byte takes the byte after it,
// any other byte is a unit of its own. Byte 0 is the trail of the block before when `carry`.
struct Walk {
  uint32_t leads = 0;
  uint32_t starts = 0;  // the bytes that begin a unit
};

Walk WalkBlock(uint32_t lead_class, uint32_t carry) {
  Walk walk;
  for (int j = carry != 0 ? 1 : 0; j < 16;) {
    walk.starts |= 1u << j;
    if ((lead_class >> j & 1) != 0) {
      walk.leads |= 1u << j;
      j += 2;
    } else {
      j += 1;
    }
  }
  return walk;
}

TEST(MixedBlocks, LeadsOfEveryMaskAsTheWalkFindsThem) {
  for (uint32_t mask = 0; mask <= 0xFFFF; ++mask) {
    ASSERT_EQ(mixed_blocks::LeadsOf(mask), WalkBlock(mask, 0).leads) << std::hex << mask;
    ASSERT_EQ(mixed_blocks::LeadsAfter(mask, 0), WalkBlock(mask, 0).leads) << std::hex << mask;
    ASSERT_EQ(mixed_blocks::LeadsAfter(mask, 1), WalkBlock(mask, 1).leads) << std::hex << mask;
  }
}

TEST(MixedBlocks, SameLengthPrefixEndsBeforeTheFirstUnitThatResizes) {
  // The bytes that would resize a unit are never lead-class; any of the others may be, and
  // only those that begin a unit count.
  std::vector<uint32_t> patterns = {0x0000, 0xFFFF, 0x5555, 0xAAAA, 0x0180, 0x00F0, 0x1248, 0x8421};
  for (int j = 0; j < 16; ++j) patterns.push_back(1u << j);
  for (uint32_t mask = 0; mask <= 0xFFFF; ++mask) {
    for (uint32_t carry : {0u, 1u}) {
      const Walk walk = WalkBlock(mask, carry);
      const uint32_t leads = mixed_blocks::LeadsAfter(mask, carry);
      for (uint32_t pattern : patterns) {
        const uint32_t resized = ~mask & 0xFFFF & pattern;
        const uint32_t first = walk.starts & resized;
        const unsigned expected = first == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(first));
        ASSERT_EQ(mixed_blocks::SameLengthPrefix(leads, carry, resized), expected)
            << std::hex << "lead class " << mask << " carry " << carry << " resized " << resized;
      }
    }
  }
}

// ---- Fast against plain ----

struct Direction {
  const char* name;
  Converter fn;
};
const Direction DirectionTable[] = {{"SjisToEuc", SjisToEuc}, {"EucToSjis", EucToSjis}};

// Every fast level against the plain loop (tests/support/twins.h); reports the first difference
// and returns false on it.
bool FastMatchesPlain(const Direction& d, std::string_view input, size_t offset, uint32_t fail_at,
                      const std::string& what) {
  return testing::TwinsAgree(d.fn, input, offset, fail_at, std::string(d.name) + " on " + what);
}

// The texts: each kind of unit written in both encodings by testing::Render, so that each
// direction reads its own encoding.
struct Texts {
  std::string sjis, euc;
};

Texts RenderBoth(const std::vector<Unit>& units) {
  const testing::Parallel p = testing::Render(units);
  return {p.sjis, p.euc};
}

// Pairs whose trails fall in every class: in Shift_JIS a trail is ASCII (0x40-0x7E), 0x80, a
// katakana byte or a lead-class byte itself; in EUC-JP every trail is lead-class.
Unit PairUnit(int k) {
  static const int RowTable[] = {0x21, 0x24, 0x25, 0x30, 0x3F, 0x4F, 0x50, 0x5E, 0x5F, 0x74};
  static const int CellTable[] = {0x21, 0x40, 0x5F, 0x60, 0x61, 0x7E, 0x22, 0x41, 0x3F};
  return {Unit::kX0208, RowTable[k % 10], CellTable[(k / 10 + k) % 9]};
}
Unit AsciiUnit(int k) { return {Unit::kAscii, "Az 0\n.~\x7F"[k % 8] & 0xFF}; }
Unit KanaUnit(int k) { return {Unit::kKana, 0xA1 + (k * 7) % 0x3F}; }

TEST(SjisEucTwins, MatchesPlainWhereRunsEndAtEveryPlaceInABlock) {
  // Runs of `ascii` ASCII bytes, `pairs` pairs and `kana` katakana (JIS X 0212 in EUC-JP for
  // the last kind when asked), over and over: the cycle's length in bytes moves each run's end
  // through the places of the 16-byte blocks, and `shift` leading bytes move the whole.
  int texts = 0;
  for (int kana = 0; kana <= 18; kana = kana < 3 ? kana + 1 : kana + 15) {
    for (bool x0212 : {false, true}) {
      if (x0212 && kana == 0) continue;
      for (int ascii = 0; ascii <= 17; ++ascii) {
        for (int pairs = 0; pairs <= 9; ++pairs) {
          if (ascii + pairs + kana == 0) continue;
          std::vector<Unit> units;
          for (int k = 0; units.size() < 150; ++k) {
            for (int a = 0; a < ascii; ++a) units.push_back(AsciiUnit(k + a));
            for (int p = 0; p < pairs; ++p) units.push_back(PairUnit(k * 3 + p));
            for (int h = 0; h < kana; ++h) {
              units.push_back(x0212 ? Unit{Unit::kX0212, 0x30 + h, 0x21 + k % 94} : KanaUnit(k + h));
            }
          }
          const Texts text = RenderBoth(units);
          for (int shift = 0; shift < 16; shift += 5) {
            const std::string lead_in(static_cast<size_t>(shift), '-');
            const size_t offset = static_cast<size_t>(texts++ % 64);
            const std::string what = "runs of " + std::to_string(ascii) + " ASCII, " + std::to_string(pairs) +
                                     " pairs, " + std::to_string(kana) + (x0212 ? " JIS X 0212" : " kana") +
                                     " behind " + std::to_string(shift);
            if (!FastMatchesPlain(DirectionTable[0], lead_in + text.sjis, offset, 0, what)) return;
            if (!FastMatchesPlain(DirectionTable[1], lead_in + text.euc, offset, 0, what)) return;
          }
        }
      }
    }
  }
}

// Byte strings that break the rules of both encodings the way the loops take them: lead bytes
// followed by anything, SS2 and SS3 followed by anything, the bytes that belong to no unit.
struct Piece {
  const char* name;
  std::string bytes;
};

std::vector<Piece> OddPieces() {
  return {
      {"lead-class runs", "\x81\x81\x81\x9F\xE0\xFC\xE0"},
      {"lead and ASCII", "\x81\x41\x9F\x20"},
      {"lead and katakana byte", "\x82\xB1\xE0\xDF"},
      {"SS2 runs", "\x8E\xB1\x8E\x8E\x8E\xA1\x8E\x41"},
      {"SS3", "\x8F\xA1\xA1\x8F\x8E\xB1\x8F"},
      {"no unit", "\x80\xA0\xFD\xFE\xFF\xF5\xF6"},
      {"EUC leads", "\xA1\xA1\xF4\xFE\xB0\x41"},
      {"katakana", "\xA1\xB1\xDF\xC0"},
  };
}

TEST(SjisEucTwins, MatchesPlainOnBrokenUnitsAtEveryPlace) {
  // Each odd piece once at every place of a run of pairs (or of ASCII), repeated, and each at
  // the very end, where a lead, SS2 or SS3 is cut short.
  int texts = 0;
  for (const Piece& piece : OddPieces()) {
    for (const char* filler : {"\x88\x9F", "\xB0\xA1", "x", "\x82\xA0" "a"}) {
      for (size_t before = 0; before < 24; ++before) {
        std::string input;
        while (input.size() < 400) {
          for (size_t k = 0; k < before; ++k) input += filler;
          input += piece.bytes;
        }
        for (size_t cut = 0; cut < piece.bytes.size(); ++cut) {
          const std::string text = input + piece.bytes.substr(0, cut + 1);
          const size_t offset = static_cast<size_t>(texts++ % 64);
          for (const Direction& d : DirectionTable) {
            const std::string what = std::string(piece.name) + " after " + Hex(filler);
            if (!FastMatchesPlain(d, text, offset, 0, what)) return;
          }
        }
      }
    }
  }
}

// Japanese-like text in both encodings, some 3000 bytes: runs of 1-30 pairs between runs of 1-8
// ASCII bytes, katakana runs when asked.
Texts Japanese(std::mt19937& rng, bool kana) {
  std::vector<Unit> units;
  int k = 0;
  while (units.size() < 1400) {
    for (int n = 1 + static_cast<int>(rng() % 30); n > 0; --n) units.push_back(PairUnit(k++));
    if (kana && rng() % 2 == 0) {
      for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) units.push_back(KanaUnit(k++));
    }
    for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) units.push_back(AsciiUnit(k++));
  }
  return RenderBoth(units);
}

std::string RandomBytes(std::mt19937& rng, size_t length) {
  static const uint8_t EdgeByteTable[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x82, 0x8E, 0x8F, 0x9F, 0xA0,
                                  0xA1, 0xB1, 0xDF, 0xE0, 0xF4, 0xF5, 0xFC, 0xFD, 0xFE, 0xFF};
  std::string text;
  while (text.size() < length) {
    text += static_cast<char>(rng() % 2 == 0 ? rng() % 256 : EdgeByteTable[rng() % std::size(EdgeByteTable)]);
  }
  return text;
}

TEST(SjisEucTwins, MatchesPlainOnTextAndRandomBytesAtEveryOffset) {
  std::mt19937 rng(61);
  const Texts plain_text = Japanese(rng, false);
  const Texts kana_text = Japanese(rng, true);
  const std::string random = RandomBytes(rng, 3000);
  const Piece inputs[] = {
      {"Shift_JIS", plain_text.sjis}, {"EUC-JP", plain_text.euc},   {"Shift_JIS with kana", kana_text.sjis},
      {"EUC-JP with kana", kana_text.euc}, {"random bytes", random},
  };
  for (const Piece& input : inputs) {
    for (const Direction& d : DirectionTable) {
      for (size_t offset = 0; offset < 64; ++offset) {
        if (!FastMatchesPlain(d, input.bytes, offset, 0, input.name)) break;
      }
    }
  }
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = RandomBytes(rng, rng() % 700);
    for (const Direction& d : DirectionTable) {
      if (!FastMatchesPlain(d, bytes, rng() % 64, 0, "random round " + std::to_string(round))) return;
    }
  }
}

TEST(SjisEucTwins, MatchesPlainAcrossGrowthSteps) {
  // Text behind 0-40 bytes of each kind of unit (and 980-1060 ASCII bytes, which are copied as
  // a run), and behind one more ASCII byte: every kind of block, katakana run and unit meets
  // each growth step at every place.
  std::mt19937 rng(62);
  const Texts kana_text = Japanese(rng, true);
  const std::string random = RandomBytes(rng, 1500);
  struct Prefix {
    const char* sjis;
    const char* euc;
    size_t first, last;  // how many
  };
  const Prefix prefixes[] = {
      {"a", "a", 980, 1060},
      {"\x82\xA0", "\xA4\xA2", 500, 530},
      {"\xB1", "\x8E\xB1", 500, 530},
  };
  for (const Prefix& prefix : prefixes) {
    for (size_t count = 0; count <= prefix.last; count = count == 40 ? prefix.first : count + 1) {
      std::string sjis(count % 2, 'a'), euc(count % 2, 'a');
      for (size_t k = 0; k < count; ++k) sjis += prefix.sjis, euc += prefix.euc;
      const std::string what = "behind " + std::to_string(count) + " of " + Hex(prefix.sjis);
      const size_t offset = count % 64;
      const std::string sjis_text = sjis + kana_text.sjis.substr(0, 1300);
      const std::string euc_text = euc + kana_text.euc.substr(0, 1300);
      if (!FastMatchesPlain(DirectionTable[0], sjis_text, offset, 0, "text " + what)) return;
      if (!FastMatchesPlain(DirectionTable[1], euc_text, offset, 0, "text " + what)) return;
      for (const Direction& d : DirectionTable) {
        if (!FastMatchesPlain(d, sjis + random, offset, 0, "random " + what)) return;
      }
    }
  }
}

TEST(SjisEucTwins, MatchesPlainWhenEachResizeFails) {
  std::mt19937 rng(63);
  const Texts kana_text = Japanese(rng, true);
  const std::string random = RandomBytes(rng, 3000);
  for (const std::string& input : {kana_text.sjis, kana_text.euc, random}) {
    for (const Direction& d : DirectionTable) {
      const testing::PlacedBytes placed(input, 0);
      const auto resizes =
          static_cast<uint32_t>(testing::RunAtLevel(d.fn, placed.view(), SimdLevel::kPlain).snapshots.size());
      ASSERT_GE(resizes, 3u);
      for (uint32_t k = 1; k <= resizes + 1; ++k) {
        if (!FastMatchesPlain(d, input, k % 64, k, "failing heap")) break;
      }
    }
  }
}

}  // namespace
}  // namespace zed

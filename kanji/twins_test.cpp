// The six converters and detection at every instruction-set level against their plain loops
// (tests/support/twins.h): the same bytes, the same result and the same sizes asked of the heap,
// in the same order and at the same units, failing resizes included. Inputs sit at every offset
// 0-63 from a 64-byte boundary and end exactly at the end of their block, so the sanitizers
// catch a 16-byte load that reads past them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "frame/cpu.h"
#include "frame/work_buffer.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/detect.h"
#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"
#include "tests/support/twins.h"

namespace zed {
namespace {

using testing::Hex;
using testing::SimdCeiling;

struct Named {
  const char* name;
  Converter fn;
};

const Named ConverterNameTable[] = {
    {"SjisToEuc", SjisToEuc}, {"EucToSjis", EucToSjis}, {"SjisToJis", SjisToJis},
    {"JisToSjis", JisToSjis}, {"JisToEuc", JisToEuc},   {"EucToJis", EucToJis},
};

// Every fast level against the plain loop on `input` placed at `offset`, with the `fail_at`-th
// resize failing (0: none). Reports the first difference and returns false on it, so that loops
// stop there.
bool FastMatchesPlain(const Named& c, std::string_view input, size_t offset, uint32_t fail_at,
                      const std::string& what) {
  return testing::TwinsAgree(c.fn, input, offset, fail_at, std::string(c.name) + " on " + what);
}

// The sizes the plain loop asks of the heap for `input`.
std::vector<uint32_t> PlainSizes(Converter fn, std::string_view input) {
  const testing::PlacedBytes placed(input, 0);
  return testing::RunAtLevel(fn, placed.view(), SimdLevel::kPlain).sizes;
}

// Text in runs of one kind, 1 to 40 units long, so that the fast paths see long runs of pairs
// and of ASCII as well as short ones: rows 0x21-0x7E for JIS X 0208 (the rows above 0x74 have
// no EUC-JP lead byte and come out of EucToSjis and EucToJis as single bytes), JIS X 0212 and
// katakana when asked.
std::vector<testing::Unit> RunsOfUnits(std::mt19937& rng, int count, bool kana, bool x0212) {
  using testing::Unit;
  static const std::string ascii = testing::JisSafeAscii();
  std::vector<Unit> units;
  while (static_cast<int>(units.size()) < count) {
    const int kinds = 2 + (kana ? 1 : 0) + (x0212 ? 1 : 0);
    int kind = static_cast<int>(rng() % kinds);
    if (kind == 2 && !kana) kind = 3;
    const int length = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < length; ++k) {
      const int a = 0x21 + static_cast<int>(rng() % 94), b = 0x21 + static_cast<int>(rng() % 94);
      switch (kind) {
        case 0: units.push_back({Unit::kAscii, ascii[rng() % ascii.size()] & 0xFF}); break;
        case 1: units.push_back({Unit::kX0208, a, b}); break;
        case 2: units.push_back({Unit::kKana, 0xA1 + static_cast<int>(rng() % 63)}); break;
        case 3: units.push_back({Unit::kX0212, a, b}); break;
      }
    }
  }
  return units;
}

// Bytes of every class the readers tell apart, shifts and their broken forms among them.
std::string RandomBytes(std::mt19937& rng, size_t length) {
  static const char* const PieceTable[] = {
      "\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$)D", "\x1B$(D", "\x1B$", "\x1B(",
      "\x1B", "\x0E", "\x0F", "\x8E", "\x8F", "\r\n",
  };
  std::string text;
  while (text.size() < length) {
    switch (rng() % 6) {
      case 0: text += static_cast<char>(rng() % 256); break;
      case 1: text += static_cast<char>(0x20 + rng() % 0x60); break;
      case 2: text += static_cast<char>(0x81 + rng() % 0x7C); break;  // lead and kana bytes
      case 3: text += static_cast<char>(0xA1 + rng() % 0x5E); break;  // EUC bytes
      case 4: text += PieceTable[rng() % std::size(PieceTable)]; break;
      case 5: text += static_cast<char>(0x21 + rng() % 0x5E); break;  // JIS rows and cells
    }
  }
  text.resize(length);
  return text;
}

struct Corpus {
  std::string name, text;
};

// Each converter's own input and the others' (every converter takes any bytes), ASCII alone,
// and random bytes. Some 3000 bytes each, so the output passes several growth steps.
std::vector<Corpus> Corpora() {
  std::mt19937 rng(20240611);
  const testing::Parallel plain = testing::Render(RunsOfUnits(rng, 1500, false, false));
  const testing::Parallel kana = testing::Render(RunsOfUnits(rng, 1500, true, false));
  const testing::Parallel all = testing::Render(RunsOfUnits(rng, 1500, true, true));
  const testing::Parallel changes = testing::Render(testing::MixedUnits(1400, true));
  std::string ascii;
  while (ascii.size() < 3000) ascii += "A line of ASCII text, as a mail header has it.\r\n";
  return {
      {"Shift_JIS", plain.sjis},       {"EUC-JP", plain.euc},         {"JIS", plain.jis},
      {"Shift_JIS with kana", kana.sjis}, {"EUC-JP with kana", kana.euc}, {"JIS with kana", kana.jis},
      {"EUC-JP, all kinds", all.euc},  {"JIS, all kinds", all.jis},  {"ASCII", ascii},
      {"random bytes", RandomBytes(rng, 3000)},
      {"Shift_JIS rows", testing::SjisRows(0x21, 0x26) + testing::SjisRows(0x79, 0x7E)},
      {"EUC-JP, a new kind every unit or two", changes.euc},
      {"JIS, a new kind every unit or two", changes.jis},
      {"Shift_JIS, a new kind every unit or two", changes.sjis},
  };
}

TEST(KanjiTwins, MatchPlainAtEveryAlignment) {
  for (const Corpus& corpus : Corpora()) {
    for (const Named& c : ConverterNameTable) {
      for (size_t offset = 0; offset < 64; ++offset) {
        if (!FastMatchesPlain(c, corpus.text, offset, 0, corpus.name)) break;
      }
    }
  }
}

TEST(KanjiTwins, MatchPlainAcrossGrowthSteps) {
  // A prefix of ASCII bytes, and one of two-byte units, moves each corpus across the 1024-byte
  // steps, so that every kind of unit and block meets a step at every phase.
  const std::vector<Corpus> corpora = Corpora();
  struct Prefix {
    std::string unit;
    size_t first, last;  // unit counts around the first step
  };
  const Prefix prefixes[] = {{"a", 980, 1060}, {"\x82\xA0", 490, 530}, {"\xA4\xA2", 490, 530}};
  for (const Prefix& prefix : prefixes) {
    for (const Named& c : ConverterNameTable) {
      for (const Corpus& corpus : corpora) {
        for (size_t count = 0; count <= prefix.last; count = count == 40 ? prefix.first : count + 1) {
          std::string input;
          for (size_t k = 0; k < count; ++k) input += prefix.unit;
          input += corpus.text.substr(0, 1200);
          const std::string what = corpus.name + " behind " + std::to_string(count) + " of " + Hex(prefix.unit);
          if (!FastMatchesPlain(c, input, count % 64, 0, what)) break;
        }
      }
    }
  }
}

TEST(KanjiTwins, MatchPlainWhenEachResizeFails) {
  for (const Corpus& corpus : Corpora()) {
    for (const Named& c : ConverterNameTable) {
      const auto resizes = static_cast<uint32_t>(PlainSizes(c.fn, corpus.text).size());
      ASSERT_GE(resizes, 3u) << c.name << " on " << corpus.name;
      for (uint32_t k = 1; k <= resizes + 1; ++k) {
        if (!FastMatchesPlain(c, corpus.text, k % 64, k, corpus.name)) break;
      }
    }
  }
}

TEST(KanjiTwins, MatchPlainOnEveryShortTextAndCut) {
  // Every prefix of each corpus up to 200 bytes: the ends of inputs cut units, shifts and
  // blocks at every place, and below 16 bytes no block is read at all.
  for (const Corpus& corpus : Corpora()) {
    for (const Named& c : ConverterNameTable) {
      for (size_t length = 0; length <= 200; ++length) {
        if (!FastMatchesPlain(c, corpus.text.substr(0, length), length % 64, 0, corpus.name)) break;
      }
    }
  }
}

TEST(KanjiTwins, MatchPlainOnRandomBytes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const std::string input = RandomBytes(rng, rng() % 1500);
    const size_t offset = rng() % 64;
    const uint32_t fail_at = rng() % 3;
    for (const Named& c : ConverterNameTable) {
      if (!FastMatchesPlain(c, input, offset, fail_at, "random round " + std::to_string(round))) return;
    }
  }
}

TEST(KanjiTwins, LongAsciiAndPairRunsAcrossManySteps) {
  // Runs far longer than a batch or a growth step, each closed by another kind.
  const std::string kinds[] = {
      std::string(5000, 'x') + "\x82\xA0",
      testing::SjisRows(0x21, 0x40) + "x",
      std::string(3000, '\xA4') + "\x8E\xB1",
      "\x1B$B" + std::string(4000, '\x30') + "\x1B(B" + std::string(3000, 'y'),
      "\x1B$B" + std::string(4001, '\x30'),  // ends on a byte with no partner
      std::string(3000, '\xB1') + "x" + std::string(2000, '\xDF'),  // Shift_JIS katakana
      [] {  // EUC-JP katakana, then a lone SS2
        std::string text;
        for (int k = 0; k < 1500; ++k) text += "\x8E\xB1";
        return text + "\x8E";
      }(),
      "\x1B(I" + std::string(3000, '\x31') + "\x0F" + std::string(40, 'z') + "\x0E" + std::string(2000, '\x5F'),
  };
  for (const std::string& input : kinds) {
    for (const Named& c : ConverterNameTable) {
      for (size_t offset : {0, 1, 15, 33}) {
        if (!FastMatchesPlain(c, input, offset, 0, "long runs")) break;
      }
    }
  }
}

// A run of `count` units of one kind: the same character repeated but for small steps, so that
// it stays in its kind.
std::vector<testing::Unit> RunOf(testing::Unit::Kind kind, int count) {
  using testing::Unit;
  std::vector<Unit> units;
  for (int k = 0; k < count; ++k) {
    switch (kind) {
      case Unit::kAscii: units.push_back({Unit::kAscii, 0x41 + k % 26}); break;
      case Unit::kX0208: units.push_back({Unit::kX0208, 0x30 + k % 0x40, 0x21 + k % 0x5E}); break;
      case Unit::kX0212: units.push_back({Unit::kX0212, 0x22 + k % 0x50, 0x21 + k % 0x5E}); break;
      case Unit::kKana: units.push_back({Unit::kKana, 0xA1 + k % 0x3F}); break;
    }
  }
  return units;
}

TEST(KanjiTwins, JisModeChangesAtEveryPlaceInABlock) {
  // Two kinds in turn, three times over, with runs of 1 to 17 units each, so that every change
  // of mode (and in JIS text every shift) falls at every place inside a 16-byte block and a
  // run of one kind ends at every place, and the whole moves across the offsets.
  using testing::Unit;
  const Unit::Kind kinds[] = {Unit::kAscii, Unit::kX0208, Unit::kX0212, Unit::kKana};
  const Named jis_converters[] = {
      {"SjisToJis", SjisToJis}, {"JisToSjis", JisToSjis}, {"JisToEuc", JisToEuc}, {"EucToJis", EucToJis}};
  for (Unit::Kind first : kinds) {
    for (Unit::Kind second : kinds) {
      if (first == second) continue;
      for (int a = 1; a <= 17; ++a) {
        for (int b = 1; b <= 17; ++b) {
          std::vector<Unit> units;
          for (int round = 0; round < 3; ++round) {
            for (const Unit& u : RunOf(first, a + round)) units.push_back(u);
            for (const Unit& u : RunOf(second, b)) units.push_back(u);
          }
          const testing::Parallel text = testing::Render(units);
          const std::string what = "runs of " + std::to_string(a) + " and " + std::to_string(b);
          for (const Named& c : jis_converters) {
            const std::string& input = c.fn == SjisToJis ? text.sjis : c.fn == EucToJis ? text.euc : text.jis;
            if (!FastMatchesPlain(c, input, static_cast<size_t>(a * 17 + b) % 64, 0, what)) return;
          }
        }
      }
    }
  }
}

TEST(KanjiTwins, PairAndAsciiRunsInTurnAcrossStretches) {
  // Short runs of pairs and of ASCII in turn, as documents have them, over many stretches and
  // growth steps: the JIS writers go on from a run that stops into a run of the other kind
  // within one unit, so each such chain must end where the stretch ends and where the buffer
  // grows (each resize failing in turn), and where the input ends, cut at every place.
  using testing::Unit;
  const Named jis_converters[] = {
      {"SjisToJis", SjisToJis}, {"JisToSjis", JisToSjis}, {"JisToEuc", JisToEuc}, {"EucToJis", EucToJis}};
  for (int a : {1, 2, 3, 8, 15, 16, 17, 40}) {
    for (int b : {1, 2, 7, 8, 9, 16, 30}) {
      std::vector<Unit> units;
      for (int round = 0; units.size() < 2500; ++round) {
        for (const Unit& u : RunOf(Unit::kAscii, a + round % 4)) units.push_back(u);
        for (const Unit& u : RunOf(Unit::kX0208, b + round % 3)) units.push_back(u);
      }
      const testing::Parallel text = testing::Render(units);
      const std::string what = "ASCII runs of " + std::to_string(a) + " and pairs of " + std::to_string(b);
      for (const Named& c : jis_converters) {
        const std::string& input = c.fn == SjisToJis ? text.sjis : c.fn == EucToJis ? text.euc : text.jis;
        const size_t offset = static_cast<size_t>(a * 7 + b) % 64;
        for (uint32_t fail_at = 0; fail_at <= 3; ++fail_at) {
          if (!FastMatchesPlain(c, input, offset, fail_at, what)) return;
        }
        for (size_t cut = 1; cut <= 20; ++cut) {
          if (!FastMatchesPlain(c, std::string_view(input).substr(0, input.size() - cut), offset, 0,
                                what + ", cut by " + std::to_string(cut))) {
            return;
          }
        }
      }
    }
  }
}

TEST(KanjiTwins, AsciiRunsAroundTheStretchLimit) {
  // ASCII runs of 12 to 70 bytes between runs of another kind: runs under 64 bytes stay in the
  // stretch of units (in 16-byte blocks), longer ones leave it for the copy from the input, and
  // the 16-byte blocks of a run end at every place against the 64-byte limit, the end of the
  // stretch and the growth steps (about 3000 bytes each), with each resize failing in turn.
  using testing::Unit;
  const Unit::Kind others[] = {Unit::kX0208, Unit::kKana, Unit::kX0212};
  for (Unit::Kind other : others) {
    for (int a = 12; a <= 70; ++a) {
      for (int b : {1, 2, 9}) {
        std::vector<Unit> units;
        for (int round = 0; units.size() < 1500; ++round) {
          for (const Unit& u : RunOf(Unit::kAscii, a + round % 3)) units.push_back(u);
          for (const Unit& u : RunOf(other, b)) units.push_back(u);
        }
        const testing::Parallel text = testing::Render(units);
        const std::string what = "ASCII runs of " + std::to_string(a) + " and others of " + std::to_string(b);
        for (const Named& c : ConverterNameTable) {
          const bool from_sjis = c.fn == SjisToEuc || c.fn == SjisToJis;
          const bool from_euc = c.fn == EucToSjis || c.fn == EucToJis;
          const std::string& input = from_sjis ? text.sjis : from_euc ? text.euc : text.jis;
          const size_t offset = static_cast<size_t>(a * 3 + b) % 64;
          const uint32_t fail_at = static_cast<uint32_t>(a + b) % 5;  // 0: none
          if (!FastMatchesPlain(c, input, offset, 0, what)) return;
          if (fail_at != 0 && !FastMatchesPlain(c, input, offset, fail_at, what)) return;
        }
      }
    }
  }
}

TEST(KanjiTwins, JisShiftsCutShortAtEveryPlace) {
  // Each shift and each broken one, after text of each mode and 0 to 33 bytes of it, cut at
  // every length: the end of the input falls inside the shift at every place in a block.
  const std::string shifts[] = {"\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$)D",
                                "\x1B$(D", "\x1B$",  "\x1B(",  "\x1B)",  "\x0E",   "\x0F"};
  const std::string modes[] = {"", "\x1B$B", "\x1B(I", "\x1B$)D"};
  for (const std::string& mode : modes) {
    for (const std::string& shift : shifts) {
      for (size_t before = 0; before <= 33; ++before) {
        const std::string text = mode + std::string(before, '\x35') + shift + "\x36\x37\x38";
        for (size_t length = mode.size(); length <= text.size(); ++length) {
          for (const Named& c : ConverterNameTable) {
            if (!FastMatchesPlain(c, text.substr(0, length), length % 64, 0, "a cut shift")) return;
          }
        }
      }
    }
  }
}

TEST(KanjiTwins, ClosingShiftRoomCheckGrowsAndFails) {
  // Pairs, then one unit that changes the mode, ending 0 to 7 bytes short of the first 1024:
  // where fewer than 3 are left, the closing shift's own room check is the one that grows the
  // buffer (the second resize, with at most 1024 bytes before the close), and a failure there
  // is a failure of the call.
  struct Case {
    Named converter;
    std::string pair, last;
    int closing_growth;  // the count of pairs at which the closing shift grows the buffer
  };
  const Case cases[] = {
      {{"SjisToJis", SjisToJis}, "\x82\xA0", "\xB1", 508},          // ESC ( I and one byte
      {{"EucToJis", EucToJis}, "\xA4\xA2", "\x8F\xA2\xAF", 507},    // ESC $ ) D and two bytes
  };
  for (const Case& c : cases) {
    for (int pairs = c.closing_growth - 4; pairs <= c.closing_growth + 4; ++pairs) {
      std::string input;
      for (int k = 0; k < pairs; ++k) input += c.pair;
      input += c.last;
      const size_t offset = static_cast<size_t>(pairs) % 64;
      const testing::PlacedBytes placed(input, offset);
      const testing::TwinRun full = testing::RunAtLevel(c.converter.fn, placed.view(), SimdLevel::kPlain);
      ASSERT_TRUE(full.ok);
      if (pairs == c.closing_growth) {
        ASSERT_EQ(testing::Sizes(full.sizes), "1024 2048 ") << c.converter.name;
        ASSERT_LE(full.bytes.size() - 3, 1024u) << c.converter.name;
        for (SimdLevel level : testing::FastLevels())
          EXPECT_FALSE(testing::RunAtLevel(c.converter.fn, placed.view(), level, 2).ok)
              << c.converter.name << " at " << SimdLevelName(level);
      }
      for (uint32_t fail_at = 0; fail_at <= full.sizes.size() + 1; ++fail_at) {
        if (!FastMatchesPlain(c.converter, input, offset, fail_at, "pairs, then the close")) return;
      }
    }
  }
}

int32_t Detect(ByteView in, int options, SimdLevel level) {
  SimdCeiling ceiling(level);
  return CheckKanjiCodeEx(in, (options & 1) != 0, (options & 2) != 0, (options & 4) != 0);
}

// Detection at every fast level gives the plain loop's answer under each of the eight option
// sets.
void ExpectDetectionAgrees(std::string_view input, size_t offset) {
  const testing::PlacedBytes placed(input, offset);
  for (int options = 0; options < 8; ++options) {
    const int32_t plain = Detect(placed.view(), options, SimdLevel::kPlain);
    for (SimdLevel level : testing::FastLevels())
      ASSERT_EQ(Detect(placed.view(), options, level), plain)
          << Hex(input) << " options " << options << " at " << SimdLevelName(level);
  }
}

TEST(KanjiTwins, DetectionMatchesPlain) {
  // An ASCII prefix of every length to 70 before whatever decides, or nothing does.
  const std::string tails[] = {
      "",       "\x1B",      "\x1B$B",     "\x1B(",  "\x1B)",   "\x1B" "A", "\x82\xA0",
      "\xA4\xA2", "\x8E\xB1", "\x8F\xA1\xA1", "\xE0\xA1", "\xB1\x41", "\x81\x7F", "\x80",
  };
  std::mt19937 rng(11);
  for (const std::string& tail : tails) {
    for (size_t prefix = 0; prefix <= 70; ++prefix) {
      std::string input;
      for (size_t k = 0; k < prefix; ++k) {
        const auto b = static_cast<char>(rng() % 0x80);
        input += b == kEsc ? 'e' : b;
      }
      input += tail;
      ExpectDetectionAgrees(input, prefix % 64);
      if (HasFatalFailure()) return;
    }
  }
  for (int round = 0; round < 300; ++round) {
    const std::string input = RandomBytes(rng, rng() % 200);
    ExpectDetectionAgrees(input, rng() % 64);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zed

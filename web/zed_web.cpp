// The page's way into the byte functions: bytes in, bytes out, and the Integer answers.
//
// Each call adapts one byte function exactly as the plug-in's registered method does (the same
// argument checks, the same result when the work buffer cannot grow), without the host: the
// input is a buffer the page fills, and the output stays in a work buffer here until the next
// call. The page runs one call at a time, so one input and one output buffer are enough.
#include <cstdint>
#include <cstdlib>
#include <emscripten/emscripten.h>

#include "frame/bytes.h"
#include "frame/cpu.h"
#include "frame/work_buffer.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/detect.h"
#include "kanji/dispatch.h"
#include "lineend/line_ends.h"
#include "transfer/base64.h"
#include "transfer/url.h"
#include "width/width.h"

namespace {

using namespace zed;

// The plug-in's heap reserves address space up front for large blocks; emscripten backs such a
// reservation with real memory at once, so the page grows its blocks with realloc instead. The
// growth steps, and so the bytes, are the work buffer's either way.
class PageHeap final : public Heap {
 public:
  void* Resize(void* block, uint32_t size) noexcept override { return std::realloc(block, size); }
  void Free(void* block) noexcept override { std::free(block); }
};

PageHeap g_heap;
WorkBuffer g_out(g_heap);

uint8_t* g_in = nullptr;
uint32_t g_in_size = 0;

// Where the last result lies: the work buffer, or the input itself for a plain copy.
const uint8_t* g_result = nullptr;
uint32_t g_result_size = 0;

// The function numbers are the order in which the plug-in registers them.
enum Function : int32_t {
  kCrConvert, kAsciiToKanji, kKanjiToAscii, kKanaToKanji, kKcCheckEx, kKcCheck, kKcConvert,
  kBase64Encode, kBase64Decode, kUrlEncode, kUrlDecode, kFunctionCount
};

ByteView Input() { return {g_in, g_in_size}; }

void CopyOfInput() {
  g_result = g_in;
  g_result_size = g_in_size;
}

// A failed resize gives an empty string, as the plug-in's methods do.
void Finish(bool ok) {
  g_result = g_out.Data();
  g_result_size = ok ? g_out.Size() : 0;
}

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

void Converted(ByteFunction convert) { Finish(convert(Input(), g_out)); }

// The URL functions give their input back when the buffer cannot grow.
void ConvertedOrCopy(ByteFunction convert) {
  if (convert(Input(), g_out)) {
    Finish(true);
  } else {
    CopyOfInput();
  }
}

// A Boolean is a word of which only the low byte counts.
constexpr bool IsTrue(int32_t word) { return (static_cast<uint32_t>(word) & 0xFF) != 0; }

// How the scan of detection went, for the page to tell in words.
enum Step : uint8_t {
  kNotReached = 0,   // after the answer, or never looked at
  kNeither = 1,      // begins no character of either encoding: stepped over by one
  kAmbiguous = 2,    // a pair that reads as both: stepped over by two, the flag set
  kSs2Pair = 3,      // SS2 and a katakana byte, both readings: stepped over, no flag
  kDecidedJis = 4,   // ESC and $, ( or )
  kDecidedEuc = 5,   // an EUC-JP character that is no Shift_JIS one
  kDecidedSjis = 6,  // a Shift_JIS character that is no EUC-JP one
};

struct Explanation {
  int32_t answer;          // the trace's own answer
  int32_t function;        // CheckKanjiCodeEx's answer for the same options
  uint32_t decided_at;     // position of the unit that decided, or the size
  uint32_t decided_size;   // its bytes: 1 to 3 (ESC and the byte after it count as 2)
  uint32_t ambiguous;      // ambiguous pairs that set the flag
  uint32_t first_ambiguous;
  uint32_t ss2_pairs;      // SS2 katakana pairs that read both ways
  uint32_t neither;        // bytes that began nothing
};

Explanation g_explanation;
uint8_t* g_steps = nullptr;

// The scan of detection once more, step by step, on the same predicates: it records what each
// position did. The page checks that its answer is the detection's own.
void Explain(bool hkana_sjis, bool hkana_euc, bool priority_euc) {
  const ByteView in = Input();
  Explanation e{};
  e.decided_at = g_in_size;
  e.first_ambiguous = g_in_size;
  for (uint32_t k = 0; k < g_in_size; ++k) g_steps[k] = kNotReached;
  bool flag = false;
  bool decided = false;
  size_t i = 0;
  while (i < in.size() && !decided) {
    if (in[i] == kEsc && HasBytes(in, i, 2) &&
        (in[i + 1] == 0x24 || in[i + 1] == 0x28 || in[i + 1] == 0x29)) {
      e.answer = kJis;
      e.decided_at = static_cast<uint32_t>(i);
      e.decided_size = 2;
      g_steps[i] = g_steps[i + 1] = kDecidedJis;
      decided = true;
      break;
    }
    const bool sjis = IsSjisChar(in, i, hkana_sjis);
    const bool euc = IsEucChar(in, i, hkana_euc);
    if (sjis && euc) {
      const uint8_t step = in[i] == kSs2 ? kSs2Pair : kAmbiguous;
      if (step == kAmbiguous) {
        if (!flag) e.first_ambiguous = static_cast<uint32_t>(i);
        flag = true;
        ++e.ambiguous;
      } else {
        ++e.ss2_pairs;
      }
      g_steps[i] = g_steps[i + 1] = step;
      i += 2;
    } else if (euc || sjis) {
      e.answer = euc ? kEuc : kSjis;
      e.decided_at = static_cast<uint32_t>(i);
      // An EUC-JP character is two bytes, or three after SS3; a Shift_JIS one two, or one
      // katakana byte.
      if (euc) {
        e.decided_size = in[i] == kSs3 ? 3 : 2;
      } else {
        e.decided_size = IsSjisLead(in[i]) ? 2 : 1;
      }
      for (uint32_t k = 0; k < e.decided_size; ++k) g_steps[i + k] = euc ? kDecidedEuc : kDecidedSjis;
      decided = true;
    } else {
      g_steps[i] = kNeither;
      ++e.neither;
      ++i;
    }
  }
  if (!decided) e.answer = flag ? kUndecided : (priority_euc ? kEuc : kUndecided);
  e.function = CheckKanjiCodeEx(in, hkana_sjis, hkana_euc, priority_euc);
  g_explanation = e;
}

}  // namespace

extern "C" {

// A buffer of `size` bytes for the next input (and one step mark per byte for zed_explain);
// null when there is no memory for it. It stays valid until the next zed_input.
EMSCRIPTEN_KEEPALIVE uint8_t* zed_input(uint32_t size) {
  g_out.Release();
  g_result = nullptr;
  g_result_size = 0;
  std::free(g_in);
  std::free(g_steps);
  g_in = g_steps = nullptr;
  g_in_size = 0;
  if (size == UINT32_MAX) return nullptr;
  // One byte at least, so that an empty input still has an address.
  g_in = static_cast<uint8_t*>(std::malloc(size + 1u));
  g_steps = static_cast<uint8_t*>(std::malloc(size + 1u));
  if (g_in == nullptr || g_steps == nullptr) {
    std::free(g_in);
    std::free(g_steps);
    g_in = g_steps = nullptr;
    return nullptr;
  }
  g_in_size = size;
  return g_in;
}

// Runs function `function` (the registration order, 0-10) on the input with its Integer and
// Boolean arguments `a`, `b`, `c` in declaration order (unused ones are ignored). Returns the
// Integer answer of Zed_KCCheck and Zed_KCCheckEx, and for every other function the size of its
// result, which zed_result points to.
EMSCRIPTEN_KEEPALIVE int32_t zed_call(int32_t function, int32_t a, int32_t b, int32_t c) {
  g_out.Release();
  CopyOfInput();
  switch (function) {
    case kCrConvert:
      if (a < 0 || a > 2) break;  // a copy
      Finish(ConvertLineEnds(Input(), static_cast<LineBreakStyle>(a), g_out));
      break;
    case kAsciiToKanji: Converted(AsciiToKanji); break;
    case kKanjiToAscii: Converted(KanjiToAscii); break;
    case kKanaToKanji: Converted(KanaToKanji); break;
    case kKcCheckEx: return CheckKanjiCodeEx(Input(), IsTrue(a), IsTrue(b), IsTrue(c));
    case kKcCheck: return CheckKanjiCode(Input());
    case kKcConvert: {
      // The source is settled first, also when After turns out to be out of range.
      const int32_t source = SettleSource(Input(), a);
      if (source < 0 || source > 2 || b < 0 || b > 2) break;
      const Converter convert = ConverterTable[source * 3 + b];
      if (convert != nullptr) Converted(convert);
      break;
    }
    case kBase64Encode: Converted(Base64Encode); break;
    case kBase64Decode: Converted(Base64Decode); break;
    case kUrlEncode: ConvertedOrCopy(UrlEncode); break;
    case kUrlDecode: ConvertedOrCopy(UrlDecode); break;
    default: break;
  }
  return static_cast<int32_t>(g_result_size);
}

EMSCRIPTEN_KEEPALIVE const uint8_t* zed_result() { return g_result; }
EMSCRIPTEN_KEEPALIVE uint32_t zed_result_size() { return g_result_size; }

// Traces detection on the input under one option set. Returns the explanation (eight 32-bit
// words, see Explanation); zed_steps then holds one Step per input byte.
EMSCRIPTEN_KEEPALIVE const Explanation* zed_explain(int32_t hkana_sjis, int32_t hkana_euc, int32_t priority_euc) {
  Explain(IsTrue(hkana_sjis), IsTrue(hkana_euc), IsTrue(priority_euc));
  return &g_explanation;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* zed_steps() { return g_steps; }

// Every fast path (WebAssembly SIMD) on, or only the plain loops they are held to.
EMSCRIPTEN_KEEPALIVE void zed_set_fast_paths(int32_t on) {
  SetHighestSimdForTesting(on != 0 ? SimdLevel::kAvx2 : SimdLevel::kPlain);
}

}  // extern "C"

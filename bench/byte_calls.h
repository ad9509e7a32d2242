// The benchmarks' shared ground: the case and size tables that bench/corpus.py writes beside the
// corpus, and each registered function resolved to the byte functions behind it. zedbench runs
// those in its own process, with the fast paths off, as the reference the DLL's output must
// match; the native benchmarks time them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed::bench {

// One line of cases.tsv: what to call, on which corpus text, and the file (made with Python's
// codecs) that the result must equal, if there is one.
struct Case {
  std::string id;
  std::string function;       // a registered name, "Zed_KCConvert"
  std::vector<int32_t> args;  // the Integer and Boolean arguments after Value
  std::string input;          // a corpus kind, "ja-sjis"
  std::string expected;       // a corpus kind, or empty
};

// One line of sizes.tsv: the rung's name in file names and its size in bytes.
struct Size {
  std::string name;
  uint64_t bytes = 0;
};

// The tab-separated fields of each line of `path`; empty when the file cannot be read.
std::vector<std::vector<std::string>> ReadTable(const std::string& path);
std::vector<Case> ReadCases(const std::string& corpus_dir);
std::vector<Size> ReadSizes(const std::string& corpus_dir);
// The corpus file of `kind` at `size`: corpus_dir/kind-size.
std::string CorpusPath(const std::string& corpus_dir, const std::string& kind, const Size& size);
bool ReadWholeFile(const std::string& path, std::string& bytes);

inline ByteView BytesOf(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A registered function with its arguments, as the byte functions behind it.
class ByteCall {
 public:
  // Null for a function name this table does not know.
  static std::optional<ByteCall> For(std::string_view function, std::span<const int32_t> args);

  bool returns_string() const { return kind_ != Kind::kCheck && kind_ != Kind::kCheckEx; }

  // Runs the call on `in`: a String result goes into `out` (false when `out` could not grow),
  // an Integer result into `integer`.
  bool Run(ByteView in, WorkBuffer& out, int32_t& integer) const;

 private:
  enum class Kind { kLineEnds, kByteFunction, kConvert, kCheck, kCheckEx };
  using ByteFunction = bool (*)(ByteView, WorkBuffer&);

  Kind kind_ = Kind::kByteFunction;
  ByteFunction function_ = nullptr;
  int32_t args_[3] = {};
};

}  // namespace zed::bench

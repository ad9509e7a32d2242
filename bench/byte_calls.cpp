/*
 * Reads the benchmark tables and corpus files, and turns a registered function's name and
 * arguments into a call that runs directly on bytes. ReadCases and ReadSizes both build on
 * ReadTable and drop rows with the wrong number of fields. ByteCall::For checks the name and
 * argument count once and stores a kind, so Run only has to switch on it. Run sends string results
 * to the work buffer and check results to the integer, and copies the input unchanged when the
 * codes select no conversion.
 */
#include "bench/byte_calls.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kanji/detect.h"
#include "kanji/dispatch.h"
#include "lineend/line_ends.h"
#include "transfer/base64.h"
#include "transfer/url.h"
#include "width/width.h"

namespace zed::bench {
namespace {

// Empty fields are kept, so a row's field count can be relied on: "a", tab, tab, "b" gives three
// fields, and an empty line gives one empty field.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

// The text unchanged, as the plug-in's CopyText gives it, in steps the growth rule allows.
bool Copy(ByteView in, WorkBuffer& out) {
  for (size_t i = 0; i < in.size(); i += WorkBuffer::kStep) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(WorkBuffer::kStep, in.size() - i));
    // When Reserve fails, the pieces put in earlier rounds stay in the buffer, so the contents
    // count only if the result is true. Empty input never gets here and succeeds.
    if (!out.Reserve(n)) return false;
    out.Put(in.data() + i, n);
  }
  return true;
}

// A Boolean is a word of which only the low byte counts.
bool IsTrue(int32_t word) { return (static_cast<uint32_t>(word) & 0xFF) != 0; }

}  // namespace

std::vector<std::vector<std::string>> ReadTable(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line))
    if (!line.empty()) rows.push_back(Split(line, '\t'));
  return rows;
}

std::vector<Case> ReadCases(const std::string& corpus_dir) {
  std::vector<Case> cases;
  for (const auto& row : ReadTable(corpus_dir + "/cases.tsv")) {
    if (row.size() != 5) continue;
    Case c{row[0], row[1], {}, row[3], row[4] == "-" ? std::string() : row[4]};
    // A "-" or an empty field means no arguments; splitting an empty field would otherwise yield
    // one empty word, which atoi turns into a 0 argument.
    if (row[2] != "-" && !row[2].empty())
      for (const std::string& word : Split(row[2], ' ')) c.args.push_back(std::atoi(word.c_str()));
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<Size> ReadSizes(const std::string& corpus_dir) {
  std::vector<Size> sizes;
  for (const auto& row : ReadTable(corpus_dir + "/sizes.tsv"))
    if (row.size() == 2) sizes.push_back({row[0], std::strtoull(row[1].c_str(), nullptr, 10)});
  return sizes;
}

std::string CorpusPath(const std::string& corpus_dir, const std::string& kind, const Size& size) {
  return corpus_dir + "/" + kind + "-" + size.name;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::optional<ByteCall> ByteCall::For(std::string_view function, std::span<const int32_t> args) {
  struct Named {
    std::string_view name;
    ByteFunction function;
  };
  static constexpr Named ByteFunctionTable[] = {
      {"Zed_AsciiToKanji", AsciiToKanji}, {"Zed_KanjiToAscii", KanjiToAscii}, {"Zed_KanaToKanji", KanaToKanji},
      {"Zed_BASE64Encode", Base64Encode}, {"Zed_BASE64Decode", Base64Decode}, {"Zed_URLEncode", UrlEncode},
      {"Zed_URLDecode", UrlDecode},
  };
  ByteCall call;
  // The bound protects the three-element array; a longer list is cut here and then rejected by the
  // count check below.
  for (size_t i = 0; i < args.size() && i < 3; ++i) call.args_[i] = args[i];
  size_t wanted = 0;
  if (function == "Zed_CRConvert") {
    call.kind_ = Kind::kLineEnds;
    wanted = 1;
  } else if (function == "Zed_KCConvert") {
    call.kind_ = Kind::kConvert;
    wanted = 2;
  } else if (function == "Zed_KCCheck") {
    call.kind_ = Kind::kCheck;
  } else if (function == "Zed_KCCheckEx") {
    call.kind_ = Kind::kCheckEx;
    wanted = 3;
  } else {
    for (const Named& n : ByteFunctionTable)
      if (n.name == function) call.function_ = n.function;
    // Still null means no table name matched. The other kinds never set this pointer, so the test
    // belongs in this branch only.
    if (call.function_ == nullptr) return std::nullopt;
  }
  // The count must match exactly, which lets Run read its arguments unchecked. For Zed_KCCheck and
  // the table functions it stays 0.
  if (args.size() != wanted) return std::nullopt;
  return call;
}

bool ByteCall::Run(ByteView in, WorkBuffer& out, int32_t& integer) const {
  switch (kind_) {
    case Kind::kLineEnds:
      if (args_[0] < 0 || args_[0] > 2) return Copy(in, out);
      return ConvertLineEnds(in, static_cast<LineBreakStyle>(args_[0]), out);
    case Kind::kByteFunction:
      return function_(in, out);
    case Kind::kConvert: {
      // As the plug-in does it: the source is settled first, then the pair picks a converter.
      const int32_t source = SettleSource(in, args_[0]);
      const int32_t target = args_[1];
      // Both codes must be 0 to 2 before they form an index: source 2 with target 1 gives 2 * 3 +
      // 1 = 7, while an unchecked target 3 would land in the next source's row.
      if (source < 0 || source > 2 || target < 0 || target > 2) return Copy(in, out);
      const Converter convert = ConverterTable[source * 3 + target];
      return convert != nullptr ? convert(in, out) : Copy(in, out);
    }
    case Kind::kCheck:
      integer = CheckKanjiCode(in);
      return true;
    case Kind::kCheckEx:
      integer = CheckKanjiCodeEx(in, IsTrue(args_[0]), IsTrue(args_[1]), IsTrue(args_[2]));
      return true;
  }
  return false;
}

}  // namespace zed::bench

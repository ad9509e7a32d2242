// peers: times the general-purpose tools a user would otherwise reach for, natively, on the same
// corpus files as zedbench: iconv(3) and ICU for the conversions, OpenSSL for Base64, libcurl for
// URL encoding, and memcpy and a byte-copy loop as the limit.
//
// usage: peers CORPUS_DIR [--sizes NAME,NAME...] [--out FILE]
//
// Each line of peers.tsv is run at each size: once to see that the tool takes the whole input
// without an error (a tool that stops early or substitutes would be timed on less work), then
// timed as zedbench times a call. Each tool writes into memory it has used before (iconv, ICU,
// OpenSSL) or allocates its result itself (libcurl), so the peers pay no more than they must.
// Output: lines as zedbench writes them.
#include <curl/curl.h>
#include <iconv.h>
#include <openssl/evp.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/byte_calls.h"
#include "bench/measure.h"

namespace {

using zed::bench::Escape;
using zed::bench::Size;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One run of a tool on the input: the bytes it wrote, or false when it did not take the whole
// input.
using Run = std::function<bool(size_t& written)>;

struct Peer {
  std::string case_id, name, operation, arguments, input;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The state one peer needs across calls, opened once as a program converting many files would.
struct Tools {
  CURL* curl = nullptr;
  std::vector<iconv_t> iconvs;
  std::vector<UConverter*> icus;
  ~Tools() {
    for (iconv_t cd : iconvs) iconv_close(cd);
    for (UConverter* c : icus) ucnv_close(c);
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

// The call a peer line stands for, on `in`, writing into `out` where the tool lets it; null when
// the line names nothing this program knows.
Run MakeRun(Tools& tools, const Peer& p, const std::string& in, std::vector<uint8_t>& out, std::string& error) {
  const auto* from = reinterpret_cast<const uint8_t*>(in.data());
  const size_t n = in.size();
  const std::vector<std::string> args = Words(p.arguments);
  if (p.operation == "memcpy") {
    out.assign(n + 1, 1);
    return [&out, from, n](size_t& written) {
      std::memcpy(out.data(), from, n);
      Escape(out.data());
      written = n;
      return true;
    };
  }
  if (p.operation == "byte-loop") {
    out.assign(n + 1, 1);
    return [&out, from, n](size_t& written) {
      zed::bench::ByteLoop(out.data(), from, n);
      Escape(out.data());
      written = n;
      return true;
    };
  }
  if (p.operation == "iconv" && args.size() == 2) {
    iconv_t cd = iconv_open(args[1].c_str(), args[0].c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return error = "iconv_open failed", nullptr;
    tools.iconvs.push_back(cd);
    out.assign(4 * n + 64, 1);
    return [&out, &in, cd](size_t& written) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char* src = const_cast<char*>(in.data());
      size_t src_left = in.size();
      char* dst = reinterpret_cast<char*>(out.data());
      size_t dst_left = out.size();
      const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1) && src_left == 0 &&
                      iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<size_t>(-1);
      written = out.size() - dst_left;
      return ok;
    };
  }
  if (p.operation == "icu" && args.size() == 2) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* source = ucnv_open(args[0].c_str(), &status);
    UConverter* target = ucnv_open(args[1].c_str(), &status);
    if (source != nullptr) tools.icus.push_back(source);
    if (target != nullptr) tools.icus.push_back(target);
    if (U_FAILURE(status)) return error = "ucnv_open failed", nullptr;
    // Stop at the first byte or character that does not convert, instead of substituting.
    ucnv_setToUCallBack(source, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(target, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    out.assign(4 * n + 64, 1);
    return [&out, &in, source, target](size_t& written) {
      UErrorCode s = U_ZERO_ERROR;
      char* dst = reinterpret_cast<char*>(out.data());
      const char* src = in.data();
      ucnv_convertEx(target, source, &dst, dst + out.size(), &src, in.data() + in.size(), nullptr, nullptr, nullptr,
                     nullptr, true, true, &s);
      written = static_cast<size_t>(dst - reinterpret_cast<char*>(out.data()));
      return U_SUCCESS(s) && src == in.data() + in.size();
    };
  }
  if (n > INT_MAX) return error = "input too large", nullptr;
  if (p.operation == "base64-encode") {
    out.assign(n / 3 * 4 + 8, 1);
    return [&out, from, n](size_t& written) {
      written = static_cast<size_t>(EVP_EncodeBlock(out.data(), from, static_cast<int>(n)));
      return true;
    };
  }
  if (p.operation == "base64-decode") {
    out.assign(n / 4 * 3 + 8, 1);
    return [&out, from, n](size_t& written) {
      const int w = EVP_DecodeBlock(out.data(), from, static_cast<int>(n));
      written = w < 0 ? 0 : static_cast<size_t>(w);
      return w >= 0;
    };
  }
  if (p.operation == "url-encode" || p.operation == "url-decode") {
    if (tools.curl == nullptr) tools.curl = curl_easy_init();
    if (tools.curl == nullptr) return error = "curl_easy_init failed", nullptr;
    CURL* curl = tools.curl;
    if (p.operation == "url-encode") {
      // libcurl refuses to build a string longer than 8,000,000 bytes, so a long input is escaped
      // in pieces of 2 MiB (at most 6 MiB escaped each), as a caller of it must do; escaping is
      // byte by byte, so the pieces joined are the escape of the whole.
      out.assign(3 * n + 1, 1);
      return [curl, &in, &out](size_t& written) {
        constexpr size_t kPiece = 2 << 20;
        written = 0;
        for (size_t at = 0; at < in.size(); at += kPiece) {
          const size_t length = std::min(kPiece, in.size() - at);
          char* s = curl_easy_escape(curl, in.data() + at, static_cast<int>(length));
          if (s == nullptr) return false;
          const size_t escaped = std::strlen(s);
          std::memcpy(out.data() + written, s, escaped);
          written += escaped;
          curl_free(s);
        }
        return true;
      };
    }
    return [curl, &in](size_t& written) {
      int length = 0;
      char* s = curl_easy_unescape(curl, in.data(), static_cast<int>(in.size()), &length);
      written = static_cast<size_t>(length);
      curl_free(s);
      return s != nullptr;
    };
  }
  error = "unknown operation";
  return nullptr;
}

bool Listed(const std::string& list, const std::string& name) {
  return list.empty() || ("," + list + ",").find("," + name + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus, sizes, out_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc)
      sizes = argv[++i];
    else if (arg == "--out" && i + 1 < argc)
      out_path = argv[++i];
    else if (corpus.empty() && arg.rfind("--", 0) != 0)
      corpus = arg;
    else
      return std::fprintf(stderr, "usage: peers CORPUS_DIR [--sizes 64,1K] [--out FILE]\n"), 2;
  }
  std::vector<Peer> peers;
  for (const auto& row : zed::bench::ReadTable(corpus + "/peers.tsv"))
    if (row.size() == 5) peers.push_back({row[0], row[1], row[2], row[3] == "-" ? "" : row[3], row[4]});
  const std::vector<Size> rungs = zed::bench::ReadSizes(corpus);
  if (peers.empty() || rungs.empty())
    return std::fprintf(stderr, "peers: no peers.tsv or sizes.tsv in %s\n", corpus.c_str()), 2;
  FILE* out = out_path.empty() ? stdout : std::fopen(out_path.c_str(), "w");
  if (out == nullptr) return std::fprintf(stderr, "peers: cannot write %s\n", out_path.c_str()), 2;
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::fputs("what\tid\tsize\tin_bytes\tout_bytes\tcheck\tfirst_s\tmedian_s\tmin_s\tbatch\tsamples\tpeer\n", out);
  for (const Peer& p : peers) {
    for (const Size& size : rungs) {
      if (!Listed(sizes, size.name)) continue;
      std::string input, check = "whole input";
      zed::bench::Timing timing;
      size_t written = 0;
      if (!zed::bench::ReadWholeFile(zed::bench::CorpusPath(corpus, p.input, size), input)) {
        check = "missing corpus file";
      } else {
        Tools tools;
        std::vector<uint8_t> buffer;
        std::string error;
        Run run = MakeRun(tools, p, input, buffer, error);
        const double start = Seconds();
        if (!run) {
          check = error;
        } else if (!run(written)) {
          check = "failed on this input";
        } else {
          const double first = Seconds() - start;
          size_t ignored = 0;
          timing = zed::bench::Measure(
              Seconds, input.size(), first, [&] { run(ignored); }, [] {});
        }
      }
      std::fprintf(out, "peer\t%s\t%s\t%zu\t%zu\t%s\t%.9g\t%.9g\t%.9g\t%u\t%u\t%s\n", p.case_id.c_str(),
                   size.name.c_str(), input.size(), written, check.c_str(), timing.first, timing.median, timing.min,
                   timing.batch, timing.samples, p.name.c_str());
      std::fflush(out);
    }
  }
  curl_global_cleanup();
  if (out != stdout) std::fclose(out);
  return 0;
}

// Runs a fuzz target's entry over its seed corpus, which is built into this program (see
// embed_corpus.cmake), so the same program runs natively and under Wine with no files at hand.
// Given file names, it runs the entry over those files instead: the way to replay an input that
// a fuzzer reported, without the fuzzing build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "corpus.inc"  // kCorpus: the seed files of this target, generated at build time

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The entry sees a block of exactly the input's size, as under the fuzzer, so a read past its
// end is caught where the sanitizers run.
void RunOne(const unsigned char* bytes, size_t size) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(exact.get(), bytes, size);
  LLVMFuzzerTestOneInput(exact.get(), size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream file(argv[i], std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::printf("%s\n", argv[i]);
      RunOne(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    return 0;
  }
  for (const CorpusFile& file : kCorpus) RunOne(file.bytes, file.size);
  std::printf("%zu seed inputs replayed\n", std::size(kCorpus));
  return 0;
}

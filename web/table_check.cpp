// The plug-in's own conversion of single characters, for the table generator: reads one
// Shift_JIS character per line in hex from the file given, and prints for each the bytes that
// SjisToEuc and SjisToJis make of it, in hex, separated by a space. Run under node at build time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/work_buffer.h"
#include "kanji/converters.h"

namespace {

class MallocHeap final : public zed::Heap {
 public:
  void* Resize(void* block, uint32_t size) noexcept override { return std::realloc(block, size); }
  void Free(void* block) noexcept override { std::free(block); }
};

void PrintConverted(zed::Converter convert, const std::vector<uint8_t>& bytes) {
  MallocHeap heap;
  zed::WorkBuffer out(heap);
  if (!convert({bytes.data(), bytes.size()}, out)) std::exit(1);
  for (uint32_t k = 0; k < out.Size(); ++k) std::printf("%02X", out.Data()[k]);
}

int Hex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "r");
  if (f == nullptr) return 2;
  std::vector<uint8_t> bytes;
  int high = -1;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      PrintConverted(zed::SjisToEuc, bytes);
      std::putchar(' ');
      PrintConverted(zed::SjisToJis, bytes);
      std::putchar('\n');
      bytes.clear();
    } else if (Hex(c) >= 0) {
      if (high < 0) {
        high = Hex(c);
      } else {
        bytes.push_back(static_cast<uint8_t>(high << 4 | Hex(c)));
        high = -1;
      }
    }
  }
  std::fclose(f);
  return 0;
}

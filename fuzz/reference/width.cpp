// Width conversion inside Shift_JIS text, with the full-width forms written out as numbers
// (lead byte * 256 + trail byte).
#include <cstdint>
#include <string>

#include "fuzz/reference/reference.h"

namespace zed::reference {
namespace {

// Printable ASCII 0x20-0x7E, one entry per byte.
const uint16_t kFullWidth[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // 20-27
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // 28-2F
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 30-37
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 38-3F
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // 40-47
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // 48-4F
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // 50-57
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // 58-5F
    0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // 60-67
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // 68-6F
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // 70-77
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,          // 78-7E
};

// Half-width katakana 0xA1-0xDF standing alone.
const uint16_t kKana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,  // A1-A8
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815D,  // A9-B0
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,  // B1-B8
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,  // B9-C0
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,  // C1-C8
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,  // C9-D0
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,  // D1-D8
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,          // D9-DF
};

// A base 0xB6-0xCE followed by 0xDE; 0 where the base has no voiced form.
const uint16_t kVoiced[25] = {
    0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359,  // B6-BD
    0x835B, 0x835D, 0x835F, 0x8361, 0x8364, 0x8366, 0x8368,          // BE-C4
    0, 0, 0, 0, 0,                                                   // C5-C9
    0x836F, 0x8372, 0x8375, 0x8378, 0x837B,                          // CA-CE
};

// A base 0xCA-0xCE followed by 0xDF.
const uint16_t kSemiVoiced[5] = {0x8370, 0x8373, 0x8376, 0x8379, 0x837C};  // CA-CE

// The -1 lies outside the byte range, so KanaToKanji can use `next >= 0` to ask whether a byte
// follows, and a missing byte matches neither sound mark.
int At(const std::string& s, size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; }
bool Lead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The lead byte goes first: 0x8260 is written as 0x82 0x60.
void Append(std::string& out, uint16_t form) {
  out += static_cast<char>(form >> 8);
  out += static_cast<char>(form & 0xFF);
}

// The ASCII byte whose full-width form is `form`, or -1.
int NarrowOf(int form) {
  // The table is searched backwards from form to byte, so both directions share one set of
  // numbers: 0x8260 is found at index 0x21 and gives 0x41, "A".
  for (int c = 0x20; c <= 0x7E; ++c)
    if (kFullWidth[c - 0x20] == form) return c;
  return -1;
}

}  // namespace

std::string AsciiToKanji(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const int b = At(in, i);
    // A pair is copied whole because its trail may look like ASCII: in 0x83 0x41 the 0x41 must not
    // be widened to 0x8260. The trail's range is not checked, and a lead in last place falls
    // through to the plain copy.
    if (Lead(b) && i + 1 < in.size()) {
      out += in.substr(i, 2);
      i += 2;
    } else if (b >= 0x20 && b <= 0x7E) {
      Append(out, kFullWidth[b - 0x20]);
      i += 1;
    } else {
      out += in[i];
      i += 1;
    }
  }
  return out;
}

// Both bytes of a pair are consumed whether or not it has a narrow form, so a trail is not read as
// the lead of the next character.
std::string KanjiToAscii(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const int b = At(in, i);
    if (Lead(b) && i + 1 < in.size()) {
      const int narrow = NarrowOf(b * 256 + At(in, i + 1));
      if (narrow >= 0) out += static_cast<char>(narrow);
      else out += in.substr(i, 2);
      i += 2;
    } else {
      out += in[i];
      i += 1;
    }
  }
  return out;
}

std::string KanaToKanji(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const int b = At(in, i), next = At(in, i + 1);
    if (Lead(b) && next >= 0) {
      out += in.substr(i, 2);
      i += 2;
    } else if (b < 0xA1 || b > 0xDF) {
      out += in[i];
      i += 1;
    } else if (b >= 0xB6 && b <= 0xCE && next == 0xDE && kVoiced[b - 0xB6] != 0) {
      // The base and its mark are both consumed here, otherwise the mark would be written a second
      // time as a character of its own.
      Append(out, kVoiced[b - 0xB6]);
      i += 2;
    } else if (b >= 0xCA && b <= 0xCE && next == 0xDF) {
      Append(out, kSemiVoiced[b - 0xCA]);
      i += 2;
    } else {
      // The earlier branches leave only 0xA1-0xDF, so the index stays within the 63 entries.
      Append(out, kKana[b - 0xA1]);
      i += 1;
    }
  }
  return out;
}

// Walking by character avoids false matches across a boundary: 0x83 0x82 0x60 is a pair and then
// 0x60, not a full-width "A" after a stray byte.
bool HoldsFullWidthAscii(const std::string& in) {
  for (size_t i = 0; i < in.size();) {
    if (Lead(At(in, i)) && i + 1 < in.size()) {
      if (NarrowOf(At(in, i) * 256 + At(in, i + 1)) >= 0) return true;
      i += 2;
    } else {
      i += 1;
    }
  }
  return false;
}

// The last byte alone cannot answer this, since it may be a trail: 0x81 0x81 is one complete pair,
// while 0x81 0x81 0x81 ends in a lone lead. The text has to be read from its start.
bool EndsInLoneLead(const std::string& in) {
  size_t i = 0;
  while (i < in.size()) {
    if (Lead(At(in, i))) {
      if (i + 1 == in.size()) return true;
      i += 2;
    } else {
      i += 1;
    }
  }
  return false;
}

}  // namespace zed::reference

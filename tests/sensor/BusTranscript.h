#pragma once

#include <string>

// Line sequences of the two-wire bus in the tokens RecordingLines writes.
namespace transcript {

inline const std::string ReadBit = "D1 R0 R1 C R0";
inline const std::string Start = "D1 D1 R1 D0";
inline const std::string Stop = "D1 D0 R1 D1";

inline std::string join(std::initializer_list<std::string> parts) {
  std::string all;
  for (const std::string& p : parts)
    if (!p.empty()) all += (all.empty() ? "" : " ") + p;
  return all;
}

inline std::string repeat(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all = join({all, s});
  return all;
}

// Each data bit is one five-write send; "1" releases SDA high, "0" pulls it low.
inline std::string bits(const char* pattern) {
  std::string all;
  for (const char* p = pattern; *p; ++p) all = join({all, *p == '1' ? "R0 D1 D1 R1 R0" : "R0 D1 D0 R1 R0"});
  return all;
}

// A written byte, most significant bit first, then the acknowledge read.
inline std::string byte(int value) {
  std::string pattern;
  for (int bit = 7; bit >= 0; --bit) pattern += (value >> bit) & 1 ? '1' : '0';
  return join({bits(pattern.c_str()), ReadBit});
}

// Eight bits read, then the master's acknowledge (0) or no-acknowledge (1).
inline std::string readByte(bool more) { return join({repeat(ReadBit, 8), bits(more ? "0" : "1")}); }

}  // namespace transcript

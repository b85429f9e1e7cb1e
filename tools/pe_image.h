// A small writer of PE/COFF executable images: DOS header and stub, PE
// signature, COFF header, PE32 or PE32+ optional header, section table and
// section data aligned to 0x200 in the file and 0x1000 in memory.  The image
// ends exactly where the furthest section's raw data end, which is how a
// reader finds the end of an extractor stub.  Header-only so that both the
// build-time stub writer and the tests use the same code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace peimage {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kPEHeaderOffset = 0x80;  // e_lfanew

constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kSubsystemGraphical = 2;
constexpr uint16_t kSubsystemText = 3;

constexpr uint32_t kSectionCode = 0x60000020;          // code, execute, read
constexpr uint32_t kSectionReadOnlyData = 0x40000040;  // initialised data, read
constexpr uint32_t kSectionData = 0xC0000040;          // initialised data, read, write

struct Section {
  std::string name;  // at most 8 bytes
  std::vector<uint8_t> data;
  uint32_t characteristics = kSectionReadOnlyData;
};

struct Layout {
  uint16_t machine = kMachineI386;
  bool pe32plus = false;
  uint16_t subsystem = kSubsystemText;
  std::vector<Section> sections;  // in section-table order
  // Order in which the sections' raw data follow each other in the file
  // (indexes into sections); empty means table order.  Virtual addresses
  // always follow table order.
  std::vector<size_t> rawOrder;
};

inline uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

namespace detail {
inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
inline void Put64(std::vector<uint8_t>& out, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
}  // namespace detail

// Size of the optional header for the layout's kind.
inline uint16_t OptionalHeaderSize(bool pe32plus) { return pe32plus ? 240 : 224; }

// File offset of the section table.
inline uint32_t SectionTableOffset(const Layout& layout) {
  return kPEHeaderOffset + 4 + 20 + OptionalHeaderSize(layout.pe32plus);
}

inline std::vector<uint8_t> Build(const Layout& layout) {
  using detail::Put16;
  using detail::Put32;
  using detail::Put64;
  const size_t count = layout.sections.size();
  std::vector<size_t> order = layout.rawOrder;
  if (order.size() != count) {
    order.resize(count);
    std::iota(order.begin(), order.end(), size_t(0));
  }

  const uint16_t optionalSize = OptionalHeaderSize(layout.pe32plus);
  const uint32_t tableOffset = SectionTableOffset(layout);
  const uint32_t sizeOfHeaders = AlignUp(tableOffset + 40 * uint32_t(count), kFileAlignment);

  // Raw placement in file order, virtual placement in table order.
  std::vector<uint32_t> rawPointer(count), rawSize(count), virtualAddress(count), virtualSize(count);
  uint32_t filePos = sizeOfHeaders;
  for (size_t k : order) {
    rawPointer[k] = filePos;
    rawSize[k] = AlignUp(uint32_t(layout.sections[k].data.size()), kFileAlignment);
    filePos += rawSize[k];
  }
  uint32_t va = kSectionAlignment;
  for (size_t i = 0; i < count; ++i) {
    virtualAddress[i] = va;
    virtualSize[i] = std::max<uint32_t>(1, uint32_t(layout.sections[i].data.size()));
    va += AlignUp(virtualSize[i], kSectionAlignment);
  }
  const uint32_t sizeOfImage = va;

  std::vector<uint8_t> out(filePos, 0);

  // DOS header and the classic stub that prints a line and ends.
  out[0] = 'M';
  out[1] = 'Z';
  Put16(out, 2, 0x90);     // bytes on the last page
  Put16(out, 4, 3);        // pages
  Put16(out, 8, 4);        // header paragraphs
  Put16(out, 12, 0xFFFF);  // maximum extra paragraphs
  Put16(out, 16, 0xB8);    // initial SP
  Put16(out, 24, 0x40);    // relocation table offset
  Put32(out, 60, kPEHeaderOffset);
  static const uint8_t kDosCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                     0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  std::memcpy(&out[64], kDosCode, sizeof kDosCode);
  static const char kDosText[] = "This program cannot be run in DOS mode.\r\r\n$";
  std::memcpy(&out[64 + sizeof kDosCode], kDosText, sizeof kDosText - 1);

  // PE signature and COFF header.
  size_t p = kPEHeaderOffset;
  out[p] = 'P';
  out[p + 1] = 'E';
  Put16(out, p + 4, layout.machine);
  Put16(out, p + 6, uint16_t(count));
  Put32(out, p + 8, 0);  // time stamp: none, so that output is reproducible
  Put16(out, p + 20, optionalSize);
  Put16(out, p + 22, layout.pe32plus ? 0x0023 : 0x0103);  // executable, relocations stripped; large-address / 32-bit

  // Optional header.
  const size_t o = p + 24;
  uint32_t sizeOfCode = 0, sizeOfData = 0, entryPoint = 0, baseOfCode = 0, baseOfData = 0;
  for (size_t i = 0; i < count; ++i) {
    const Section& s = layout.sections[i];
    if (s.characteristics & 0x20) {
      sizeOfCode += rawSize[i];
      if (!baseOfCode) baseOfCode = entryPoint = virtualAddress[i];
    } else {
      sizeOfData += rawSize[i];
      if (!baseOfData) baseOfData = virtualAddress[i];
    }
  }
  Put16(out, o + 0, layout.pe32plus ? 0x20B : 0x10B);
  out[o + 2] = 14;  // linker version
  Put32(out, o + 4, sizeOfCode);
  Put32(out, o + 8, sizeOfData);
  Put32(out, o + 16, entryPoint);
  Put32(out, o + 20, baseOfCode);
  size_t w;  // offset of the Windows-specific fields
  if (layout.pe32plus) {
    Put64(out, o + 24, 0x140000000ull);
    w = o + 32;
  } else {
    Put32(out, o + 24, baseOfData);
    Put32(out, o + 28, 0x400000);
    w = o + 32;
  }
  Put32(out, w + 0, kSectionAlignment);
  Put32(out, w + 4, kFileAlignment);
  Put16(out, w + 8, 6);  // operating system version 6.1
  Put16(out, w + 10, 1);
  Put16(out, w + 16, 6);  // subsystem version 6.1
  Put16(out, w + 18, 1);
  Put32(out, w + 24, sizeOfImage);
  Put32(out, w + 28, sizeOfHeaders);
  Put16(out, w + 36, layout.subsystem);
  Put16(out, w + 38, 0x8100);  // terminal-server aware, NX compatible (fixed base: no relocations)
  size_t afterSizes;
  if (layout.pe32plus) {
    Put64(out, w + 40, 0x100000);
    Put64(out, w + 48, 0x1000);
    Put64(out, w + 56, 0x100000);
    Put64(out, w + 64, 0x1000);
    afterSizes = w + 72;
  } else {
    Put32(out, w + 40, 0x100000);
    Put32(out, w + 44, 0x1000);
    Put32(out, w + 48, 0x100000);
    Put32(out, w + 52, 0x1000);
    afterSizes = w + 56;
  }
  Put32(out, afterSizes + 4, 16);  // number of data directories (all empty)

  // Section table and raw data.
  for (size_t i = 0; i < count; ++i) {
    const Section& s = layout.sections[i];
    const size_t h = tableOffset + 40 * i;
    std::memcpy(&out[h], s.name.data(), std::min<size_t>(8, s.name.size()));
    Put32(out, h + 8, virtualSize[i]);
    Put32(out, h + 12, virtualAddress[i]);
    Put32(out, h + 16, rawSize[i]);
    Put32(out, h + 20, rawPointer[i]);
    Put32(out, h + 36, s.characteristics);
    if (!s.data.empty()) std::memcpy(&out[rawPointer[i]], s.data.data(), s.data.size());
  }
  return out;
}

inline std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The placeholder extractor stub of an archive type (1 32-bit text mode,
// 2 32-bit graphical, 3 64-bit text mode, 4 64-bit graphical): three sections,
// code that only returns, and texts that say what the program is.
inline Layout StubLayout(int type) {
  Layout layout;
  const bool is64 = type >= 3;
  const bool graphical = type == 2 || type == 4;
  layout.machine = is64 ? kMachineAmd64 : kMachineI386;
  layout.pe32plus = is64;
  layout.subsystem = graphical ? kSubsystemGraphical : kSubsystemText;
  const std::string kind = std::string(is64 ? "64-bit" : "32-bit") + (graphical ? " graphical" : " text-mode");
  // xor eax, eax; ret  (the same bytes in 32- and 64-bit code)
  layout.sections.push_back({".text", {0x31, 0xC0, 0xC3}, kSectionCode});
  layout.sections.push_back({".rdata",
                             TextBytes("Placeholder extractor stub of type " + std::to_string(type) + " (" + kind +
                                       "). It does not extract anything; the archive follows behind its end mark.\r\n"),
                             kSectionReadOnlyData});
  layout.sections.push_back({".data",
                             TextBytes("SFX stub options: source, destination, password, "
                                       "overwrite, create folders, help, run, silent."),
                             kSectionData});
  return layout;
}

}  // namespace peimage

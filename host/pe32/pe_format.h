// The parts of the PE32 file format this loader reads, laid out as in the
// file (little-endian, packed to 4 bytes or less by construction).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::host::pe32 {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kOptionalMagicPe32 = 0x010B;
constexpr uint16_t kFileDll = 0x2000;  // FileHeader::characteristics
constexpr uint16_t kFileRelocsStripped = 0x0001;

struct FileHeader {
  uint16_t machine;
  uint16_t sectionCount;
  uint32_t timeDateStamp;
  uint32_t symbolTableOffset;  // COFF symbols, in the file only; 0 when stripped
  uint32_t symbolCount;
  uint16_t optionalHeaderSize;
  uint16_t characteristics;
};
static_assert(sizeof(FileHeader) == 20);

struct DataDirectory {
  uint32_t rva;
  uint32_t size;
};

enum Directory { kExports = 0, kImports = 1, kBaseRelocations = 5, kTls = 9 };

struct OptionalHeader32 {
  uint16_t magic;
  uint8_t linkerMajor, linkerMinor;
  uint32_t codeSize, initializedDataSize, uninitializedDataSize;
  uint32_t entryPoint;  // rva of the DLL's entry (DllMain's stdcall signature)
  uint32_t codeBase, dataBase;
  uint32_t imageBase;  // preferred load address
  uint32_t sectionAlignment, fileAlignment;
  uint16_t osMajor, osMinor, imageMajor, imageMinor, subsystemMajor, subsystemMinor;
  uint32_t win32Version;
  uint32_t imageSize;    // the whole mapping, headers included
  uint32_t headersSize;  // file bytes mapped at the image base
  uint32_t checkSum;
  uint16_t subsystem, dllCharacteristics;
  uint32_t stackReserve, stackCommit, heapReserve, heapCommit;
  uint32_t loaderFlags;
  uint32_t directoryCount;
  DataDirectory directories[16];
};
static_assert(offsetof(OptionalHeader32, imageBase) == 28);
static_assert(offsetof(OptionalHeader32, imageSize) == 56);
static_assert(offsetof(OptionalHeader32, directories) == 96);
static_assert(sizeof(OptionalHeader32) == 224);

constexpr uint32_t kSectionExecute = 0x20000000;
constexpr uint32_t kSectionRead = 0x40000000;
constexpr uint32_t kSectionWrite = 0x80000000;

struct SectionHeader {
  char name[8];
  uint32_t virtualSize;
  uint32_t rva;
  uint32_t rawSize;
  uint32_t rawOffset;
  uint32_t relocationsOffset, lineNumbersOffset;
  uint16_t relocationCount, lineNumberCount;
  uint32_t characteristics;
};
static_assert(sizeof(SectionHeader) == 40);

struct ExportDirectory {
  uint32_t characteristics, timeDateStamp;
  uint16_t major, minor;
  uint32_t name;
  uint32_t ordinalBase;
  uint32_t functionCount;
  uint32_t nameCount;
  uint32_t functions;     // rva of functionCount rvas
  uint32_t names;         // rva of nameCount name rvas, sorted
  uint32_t nameOrdinals;  // rva of nameCount 16-bit indexes into functions
};
static_assert(sizeof(ExportDirectory) == 40);

struct ImportDescriptor {
  uint32_t lookupTable;  // rva of the names (the import lookup table); 0 ends the list
  uint32_t timeDateStamp, forwarderChain;
  uint32_t name;          // rva of the DLL's name
  uint32_t addressTable;  // rva of the slots the loader fills (the IAT)
};
static_assert(sizeof(ImportDescriptor) == 20);
constexpr uint32_t kImportByOrdinal = 0x80000000;

struct RelocationBlock {
  uint32_t pageRva;
  uint32_t size;  // bytes, this header included; 16-bit entries follow
};
constexpr uint16_t kRelocationAbsolute = 0;  // padding
constexpr uint16_t kRelocationHighLow = 3;   // add the delta to a 32-bit word

struct TlsDirectory {  // addresses, not rvas (they are relocated)
  uint32_t rawDataStart, rawDataEnd;
  uint32_t indexAddress;      // where the loader writes the module's TLS index
  uint32_t callbacksAddress;  // null-terminated array of stdcall callbacks
  uint32_t zeroFillSize;
  uint32_t characteristics;
};
static_assert(sizeof(TlsDirectory) == 24);

#pragma pack(push, 2)
struct CoffSymbol {
  union {
    char shortName[8];
    struct {
      uint32_t zeroes;
      uint32_t stringOffset;  // into the string table after the symbols
    } longName;
  };
  uint32_t value;
  int16_t section;  // 1-based; 0 and below are not addresses in the image
  uint16_t type;
  uint8_t storageClass;
  uint8_t auxCount;  // auxiliary records that follow this one
};
#pragma pack(pop)
static_assert(sizeof(CoffSymbol) == 18);

}  // namespace quorvel::host::pe32

/*
 * Turns the bytes of a DLL file into a running module and answers questions about it. Load drives
 * the steps in a fixed order: Map copies headers and sections into writable memory, Relocate and
 * BindImports patch them, ProtectSections applies the final page rights, then TLS and DllMain run.
 * Later steps read the headers from the mapped copy, so they depend on Map. The per-page
 * protection table is shared by loading, queries and Protect. A static list of loaded images
 * serves the lookups by name, address and handle, and the destructor undoes whatever Load reached.
 */
#include "host/pe32/image.h"

#include <strings.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/pe32/call.h"
#include "host/pe32/imports.h"
#include "host/pe32/pe_format.h"
#include "host/pe32/teb.h"

namespace quorvel::host::pe32 {
namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kDllProcessDetach = 0, kDllProcessAttach = 1;

// These pointers do not own the images: the unique_ptr from Load does, and the destructor takes
// the entry out.
std::vector<Image*>& Loaded() {
  static std::vector<Image*> images;
  return images;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Windows PAGE_* values and what they are here.
int ProtFromPage(uint32_t page) {
  switch (page) {
    case 0x01: return PROT_NONE;  // NOACCESS
    case 0x02: return PROT_READ;  // READONLY
    case 0x04:
    case 0x08: return PROT_READ | PROT_WRITE;  // READWRITE, WRITECOPY
    case 0x10:
    case 0x20: return PROT_READ | PROT_EXEC;  // EXECUTE, EXECUTE_READ
    case 0x40:
    case 0x80: return PROT_READ | PROT_WRITE | PROT_EXEC;
  }
  return -1;
}

// Execute is tested first and implies read here, so a section marked execute only becomes 0x20.
uint32_t PageFromSection(uint32_t characteristics) {
  const bool x = characteristics & kSectionExecute, w = characteristics & kSectionWrite;
  const bool r = characteristics & kSectionRead;
  if (x) return w ? 0x40 : 0x20;
  if (w) return 0x04;
  return r ? 0x02 : 0x01;
}

// Comparing the bytes left, not offset + sizeof(T), avoids overflow. In a 100-byte file a uint32_t
// at 97 has 3 bytes left and gives nullptr.
template <typename T>
const T* InFile(const std::vector<uint8_t>& file, uint32_t offset) {
  return offset <= file.size() && file.size() - offset >= sizeof(T)
             ? reinterpret_cast<const T*>(file.data() + offset)
             : nullptr;
}

}  // namespace

std::unique_ptr<Image> Image::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return nullptr;
  }
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  std::unique_ptr<Image> image(new Image);
  image->fileName_ = BaseName(path);
  if (!image->Map(file, error)) {
    *error = path + ": " + *error;
    return nullptr;
  }
  // Registered before any DLL code runs, so that a module lookup made from a TLS callback or
  // DllMain finds this image. A later failure destroys the image, which removes the entry.
  Loaded().push_back(image.get());
  if (!image->Relocate(error) || !image->BindImports(error)) {
    *error = path + ": " + *error;
    return nullptr;
  }
  image->ProtectSections();
  image->SetUpTls();
  // Set before the first callback, so a refusal by DllMain still leads to the detach calls.
  // Failures above this line leave it false, and the destructor then runs no DLL code.
  image->attached_ = true;
  image->Notify(kDllProcessAttach);
  if (image->entryPoint_ != 0) {
    const uint32_t ok = CheckedCall(image->At<void>(image->entryPoint_), Convention::kStdcall,
                                    {uint32_t(image->base_), kDllProcessAttach, 0}, "DllMain");
    if (ok == 0) {
      *error = path + ": DllMain refused DLL_PROCESS_ATTACH";
      return nullptr;  // the destructor sends DLL_PROCESS_DETACH, as Windows does
    }
  }
  return image;
}

bool Image::Map(const std::vector<uint8_t>& file, std::string* error) {
  // The word at 0x3C is the file offset of the PE signature. The 4-byte signature and 20-byte file
  // header put the optional header at +24.
  const auto* dos = InFile<uint32_t>(file, 0x3C);
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z' || dos == nullptr) {
    *error = "not an executable image (no MZ header)";
    return false;
  }
  const auto* signature = InFile<uint32_t>(file, *dos);
  const auto* header = InFile<FileHeader>(file, *dos + 4);
  const auto* opt = InFile<OptionalHeader32>(file, *dos + 24);
  if (signature == nullptr || *signature != 0x4550 || header == nullptr || opt == nullptr) {
    *error = "no PE header";
    return false;
  }
  if (header->machine != kMachineI386 || opt->magic != kOptionalMagicPe32) {
    *error = "not a 32-bit x86 (PE32) image";
    return false;
  }
  if (!(header->characteristics & kFileDll)) {
    *error = "not a DLL";
    return false;
  }
  // With sections aligned to the page size, page protections can be set per section. The headers
  // must lie within the file because they are copied from it below.
  if (opt->sectionAlignment != kPage || opt->imageSize == 0 || opt->headersSize > file.size()) {
    *error = "unsupported layout (section alignment must be the 4096-byte page)";
    return false;
  }
  // The table starts after the size the file declares for its optional header, not after the size
  // of our struct. Testing the last 40-byte entry covers the earlier ones: with 3 sections it
  // begins at sectionsAt + 80.
  const uint32_t sectionsAt = *dos + 24 + header->optionalHeaderSize;
  if (InFile<SectionHeader>(file, sectionsAt + 40 * (header->sectionCount - 1)) == nullptr) {
    *error = "truncated section table";
    return false;
  }
  size_ = (opt->imageSize + kPage - 1) & ~(kPage - 1);
  preferred_ = opt->imageBase;
  entryPoint_ = opt->entryPoint;
  // The preferred address is only a hint without MAP_FIXED, so the kernel may place the image
  // elsewhere and Relocate makes up the difference. Memory starts out writable for the patching
  // steps and zeroed, which supplies the part of a section that has no file data.
  void* at = mmap(reinterpret_cast<void*>(preferred_), size_, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) {
    *error = "cannot map " + std::to_string(size_) + " bytes";
    return false;
  }
  base_ = reinterpret_cast<uintptr_t>(at);
  // Pages that neither the headers nor a section cover keep 0x01, no access.
  pageProtection_.assign(size_ / kPage, 0x01);
  std::memcpy(At<void>(0), file.data(), opt->headersSize);
  std::fill_n(pageProtection_.begin(), (opt->headersSize + kPage - 1) / kPage, 0x02);

  const auto* sections = reinterpret_cast<const SectionHeader*>(file.data() + sectionsAt);
  for (int i = 0; i < header->sectionCount; ++i) {
    const SectionHeader& s = sections[i];
    const uint32_t span = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
    // File padding beyond the virtual size is not copied: virtual 0x1234 and raw 0x1400 copy
    // 0x1234 bytes. With virtual 0x3000 and raw 0x200, the rest stays zero.
    const uint32_t raw = std::min(s.rawSize, span);
    if (s.rva > size_ || size_ - s.rva < span || s.rawOffset > file.size() ||
        file.size() - s.rawOffset < raw) {
      *error = "section " + std::to_string(i) + " lies outside the image or the file";
      return false;
    }
    std::memcpy(At<void>(s.rva), file.data() + s.rawOffset, raw);
    sectionRvas_.push_back(s.rva);
    // The end is rounded up to cover a partial last page: rva 0x2000 with span 0x1234 marks pages
    // 2 and 3.
    std::fill(pageProtection_.begin() + s.rva / kPage,
              pageProtection_.begin() + (s.rva + span + kPage - 1) / kPage,
              PageFromSection(s.characteristics));
  }
  if (header->characteristics & kFileRelocsStripped && base_ != preferred_) {
    *error = "its preferred base is taken and it has no relocations";
    return false;
  }
  if (header->symbolTableOffset != 0 && header->symbolTableOffset < file.size()) {
    // Copies through to the end of the file because the string table follows the symbols. The
    // count is cut to what the copy can hold.
    symbols_.assign(file.begin() + header->symbolTableOffset, file.end());
    symbolCount_ = std::min<uint32_t>(header->symbolCount, symbols_.size() / sizeof(CoffSymbol));
  }
  return true;
}

// DllMain is told before the TLS callbacks, the reverse of loading. The TLS block and the mapping
// must outlast both, since that code may still use them. An image whose Map failed before mmap has
// base_ 0 and nothing to unmap.
Image::~Image() {
  if (attached_) {
    if (entryPoint_ != 0) {
      CheckedCall(At<void>(entryPoint_), Convention::kStdcall,
                  {uint32_t(base_), kDllProcessDetach, 0}, "DllMain");
    }
    Notify(kDllProcessDetach);
  }
  if (tlsIndex_ >= 0) {
    std::free(TlsBlocks()[tlsIndex_]);
    TlsBlocks()[tlsIndex_] = nullptr;
  }
  auto& loaded = Loaded();
  loaded.erase(std::remove(loaded.begin(), loaded.end(), this), loaded.end());
  if (base_ != 0) munmap(reinterpret_cast<void*>(base_), size_);
}

static const OptionalHeader32& Headers(uintptr_t base) {
  const uint32_t pe = *reinterpret_cast<const uint32_t*>(base + 0x3C);
  return *reinterpret_cast<const OptionalHeader32*>(base + pe + 24);
}

// Adds the distance moved to the stored addresses, modulo 2^32. Preferred 0x10000000 and actual
// 0xF7000000 give delta 0xE7000000, which turns 0x10001234 into 0xF7001234.
bool Image::Relocate(std::string* error) {
  const uint32_t delta = uint32_t(base_ - preferred_);
  if (delta == 0) return true;
  const DataDirectory dir = Headers(base_).directories[kBaseRelocations];
  for (uint32_t at = 0; at + sizeof(RelocationBlock) <= dir.size;) {
    const auto* block = At<RelocationBlock>(dir.rva + at);
    // The lower bound also guarantees progress, as a block of size 0 would keep the loop in place.
    if (block->size < sizeof(RelocationBlock) || block->size > dir.size - at) {
      *error = "damaged base relocations";
      return false;
    }
    const auto* entry = reinterpret_cast<const uint16_t*>(block + 1);
    const size_t count = (block->size - sizeof(RelocationBlock)) / 2;
    for (size_t i = 0; i < count; ++i) {
      // The top 4 bits are the type, the low 12 the offset in the page: 0x3A10 on page 0x1000 is
      // type 3 at rva 0x1A10.
      const uint16_t type = entry[i] >> 12;
      const uint32_t rva = block->pageRva + (entry[i] & 0xFFF);
      // Absolute entries are padding that keeps blocks 4-byte aligned.
      if (type == kRelocationAbsolute) continue;
      if (type != kRelocationHighLow || rva > size_ - 4) {
        *error = "unsupported base relocation of type " + std::to_string(type);
        return false;
      }
      *At<uint32_t>(rva) += delta;
    }
    at += block->size;
  }
  return true;
}

bool Image::BindImports(std::string* error) {
  const DataDirectory dir = Headers(base_).directories[kImports];
  if (dir.size == 0) return true;
  for (const auto* d = At<ImportDescriptor>(dir.rva); d->name != 0; ++d) {
    const std::string dll = At<const char>(d->name);
    // Without a separate lookup table the address table holds the names too. That works because an
    // entry is read before its slot is overwritten, and the two pointers advance together.
    const auto* lookup = At<uint32_t>(d->lookupTable != 0 ? d->lookupTable : d->addressTable);
    auto* slot = At<uint32_t>(d->addressTable);
    for (; *lookup != 0; ++lookup, ++slot) {
      std::string name;
      if (*lookup & kImportByOrdinal) {
        // Ordinal imports are looked up under a name such as "#5", made from the low 16 bits.
        name = "#" + std::to_string(*lookup & 0xFFFF);
      } else {
        name = At<const char>(*lookup + 2);  // after the 16-bit hint
      }
      const Binding b = FindImport(dll, name);
      // A missing function can be replaced by a stub that aborts only if called. Data is read
      // without a call, so no stub could catch its use and the load must fail now.
      if (b.address == nullptr && b.data) {
        *error = "imports the data " + dll + "!" + name + ", which this loader does not provide";
        return false;
      }
      const void* target = b.address != nullptr ? b.address : AbortingStub(dll + "!" + name);
      *slot = uint32_t(reinterpret_cast<uintptr_t>(target));
    }
  }
  return true;
}

// Must come after Relocate and BindImports, which write to pages that may become read-only here.
// Neighbouring pages with equal protection share one mprotect call.
void Image::ProtectSections() {
  for (size_t page = 0; page < pageProtection_.size();) {
    size_t end = page + 1;
    while (end < pageProtection_.size() && pageProtection_[end] == pageProtection_[page]) ++end;
    mprotect(At<void>(uint32_t(page * kPage)), (end - page) * kPage,
             ProtFromPage(pageProtection_[page]));
    page = end;
  }
}

// Implicit TLS for the loading thread: the module's block, a copy of its
// template plus zero fill, at its index in the array %fs:0x2C points at.
void Image::SetUpTls() {
  const DataDirectory dir = Headers(base_).directories[kTls];
  if (dir.size < sizeof(TlsDirectory)) return;
  const auto* tls = At<TlsDirectory>(dir.rva);
  void** blocks = TlsBlocks();
  for (int i = 0; i < kTlsModuleCount && tlsIndex_ < 0; ++i) {
    if (blocks[i] == nullptr) tlsIndex_ = i;
  }
  if (tlsIndex_ < 0) return;
  // The TLS directory stores absolute addresses, not rvas, and Relocate has already adjusted them;
  // hence no At() here.
  const uint32_t bytes = tls->rawDataEnd - tls->rawDataStart;
  // The extra byte keeps the request above zero for a module whose template and zero fill are both
  // empty.
  auto* block = static_cast<uint8_t*>(std::calloc(1, bytes + tls->zeroFillSize + 1));
  std::memcpy(block, reinterpret_cast<const void*>(uintptr_t(tls->rawDataStart)), bytes);
  blocks[tlsIndex_] = block;
  // The DLL's code reads its index from here to find its block. Protections are already in force,
  // so the word must be in a writable page.
  if (tls->indexAddress != 0)
    *reinterpret_cast<uint32_t*>(uintptr_t(tls->indexAddress)) = tlsIndex_;
}

// Callbacks are absolute addresses in a list ended by zero, run in list order for both attach and
// detach.
void Image::Notify(uint32_t reason) {
  const DataDirectory dir = Headers(base_).directories[kTls];
  if (dir.size < sizeof(TlsDirectory)) return;
  const auto* tls = At<TlsDirectory>(dir.rva);
  if (tls->callbacksAddress == 0) return;
  for (const auto* cb = reinterpret_cast<const uint32_t*>(uintptr_t(tls->callbacksAddress)); *cb;
       ++cb) {
    CheckedCall(reinterpret_cast<void*>(uintptr_t(*cb)), Convention::kStdcall,
                {uint32_t(base_), reason, 0}, "a TLS callback");
  }
}

void* Image::ExportByOrdinal(uint32_t ordinal) const {
  const DataDirectory dir = Headers(base_).directories[kExports];
  if (dir.size == 0) return nullptr;
  const auto* e = At<ExportDirectory>(dir.rva);
  // An ordinal below the base wraps to a huge index and fails the next test: 3 with base 5 becomes
  // 0xFFFFFFFE.
  const uint32_t index = ordinal - e->ordinalBase;
  if (index >= e->functionCount) return nullptr;
  const uint32_t rva = At<uint32_t>(e->functions)[index];
  // An rva inside the export directory forwards to another DLL: none here.
  if (rva == 0 || (rva >= dir.rva && rva < dir.rva + dir.size)) return nullptr;
  return At<void>(rva);
}

void* Image::Export(const char* name) const {
  const DataDirectory dir = Headers(base_).directories[kExports];
  if (dir.size == 0) return nullptr;
  const auto* e = At<ExportDirectory>(dir.rva);
  const auto* names = At<uint32_t>(e->names);
  const auto* ordinals = At<uint16_t>(e->nameOrdinals);
  for (uint32_t i = 0; i < e->nameCount; ++i) {
    if (std::strcmp(At<const char>(names[i]), name) == 0) {
      // nameOrdinals holds indexes without the base, and ExportByOrdinal subtracts it again. With
      // base 1, a stored 4 becomes ordinal 5 and selects functions[4]. Going through it also
      // applies its test for gaps and forwarders.
      return ExportByOrdinal(e->ordinalBase + ordinals[i]);
    }
  }
  return nullptr;
}

void* Image::Symbol(const std::string& name) const {
  const auto* table = reinterpret_cast<const CoffSymbol*>(symbols_.data());
  const char* strings = reinterpret_cast<const char*>(table + symbolCount_);
  const size_t stringBytes = symbols_.size() - symbolCount_ * sizeof(CoffSymbol);
  // Auxiliary records occupy table slots of their own and are not symbols, so they are stepped
  // over.
  for (uint32_t i = 0; i < symbolCount_; i += 1 + table[i].auxCount) {
    const CoffSymbol& s = table[i];
    std::string symbol;
    if (s.longName.zeroes != 0) {
      // A name of exactly 8 characters has no terminating null, hence the bounded length.
      symbol.assign(s.shortName, strnlen(s.shortName, 8));
    } else if (s.longName.stringOffset < stringBytes) {
      symbol = strings + s.longName.stringOffset;
    }
    // Section numbers count from 1, while zero and negative ones mark symbols without a section
    // here. The symbol's value is an offset within its section.
    if (symbol == name && s.section >= 1 && size_t(s.section) <= sectionRvas_.size()) {
      return At<void>(sectionRvas_[s.section - 1] + s.value);
    }
  }
  return nullptr;
}

// The address must lie in the image; callers test Contains first, as the index is not checked
// here.
uint32_t Image::PageProtection(uintptr_t address) const {
  return pageProtection_[(address - base_) / kPage];
}

uint32_t Image::RegionSize(uintptr_t address) const {
  size_t page = (address - base_) / kPage, end = page + 1;
  while (end < pageProtection_.size() && pageProtection_[end] == pageProtection_[page]) ++end;
  return uint32_t((end - page) * kPage);
}

bool Image::Protect(uintptr_t address, uint32_t bytes, uint32_t protection) {
  const int prot = ProtFromPage(protection);
  if (prot < 0 || bytes == 0) return false;
  const size_t first = (address - base_) / kPage;
  // Any page touched is changed whole: 8 bytes at base + 0x1FFC affect pages 1 and 2.
  const size_t end = (address - base_ + bytes + kPage - 1) / kPage;
  if (!Contains(address) || end > pageProtection_.size()) return false;
  if (mprotect(At<void>(uint32_t(first * kPage)), (end - first) * kPage, prot) != 0) return false;
  // Updated only after mprotect succeeds, so the table keeps matching the real protection.
  std::fill(pageProtection_.begin() + first, pageProtection_.begin() + end, protection);
  return true;
}

Image* LoadedImageNamed(const char* name) {
  std::string wanted = BaseName(name);
  if (wanted.find('.') == std::string::npos) wanted += ".dll";
  // Runs after the extension test, so "name." keeps its dot long enough to escape ".dll" and then
  // matches a file called "name".
  if (!wanted.empty() && wanted.back() == '.') wanted.pop_back();  // "name." has no extension
  for (Image* image : Loaded()) {
    if (strcasecmp(image->FileName().c_str(), wanted.c_str()) == 0) return image;
  }
  return nullptr;
}

Image* LoadedImageAt(uintptr_t address) {
  for (Image* image : Loaded()) {
    if (image->Contains(address)) return image;
  }
  return nullptr;
}

// Only the exact base counts as a handle; an address further inside the image is a matter for
// LoadedImageAt.
Image* LoadedImageByHandle(uintptr_t handle) {
  for (Image* image : Loaded()) {
    if (image->Base() == handle) return image;
  }
  return nullptr;
}

}  // namespace quorvel::host::pe32

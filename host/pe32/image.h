// A PE32 DLL mapped into this 32-bit Linux process by a loader of our own:
// sections at their alignment, relocated when its preferred base is taken,
// imports bound to this loader's own system functions, TLS set up for the
// loading thread, TLS callbacks and DllMain run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::host::pe32 {

class Image {
 public:
  // Returns nullptr with a message in *error when the file is not a PE32 DLL
  // for i386, a data import cannot be bound, or DllMain refuses to attach.
  static std::unique_ptr<Image> Load(const std::string& path, std::string* error);
  // Runs the TLS callbacks and DllMain with DLL_PROCESS_DETACH, then unmaps.
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  uintptr_t Base() const { return base_; }  // also the module handle
  uintptr_t PreferredBase() const { return preferred_; }
  uint32_t Size() const { return size_; }
  const std::string& FileName() const { return fileName_; }  // without folders

  // Exported function by name or by ordinal; nullptr when there is none.
  void* Export(const char* name) const;
  void* ExportByOrdinal(uint32_t ordinal) const;
  // A symbol of the COFF symbol table the file may keep (as the linker
  // wrote it, with its leading underscore); nullptr when stripped or absent.
  void* Symbol(const std::string& name) const;

  // Windows PAGE_* protection of the page holding `address`, and a change of
  // it for the pages of [address, address + bytes), which must lie in the
  // image. Protect returns false for a protection it does not know.
  uint32_t PageProtection(uintptr_t address) const;
  bool Protect(uintptr_t address, uint32_t bytes, uint32_t protection);
  // The run of pages from `address`'s page on with the same protection.
  uint32_t RegionSize(uintptr_t address) const;
  bool Contains(uintptr_t address) const { return address - base_ < size_; }

  int references = 1;  // LoadLibraryA and FreeLibrary from inside the DLL

 private:
  Image() = default;
  bool Map(const std::vector<uint8_t>& file, std::string* error);
  bool Relocate(std::string* error);
  bool BindImports(std::string* error);
  void ProtectSections();
  void SetUpTls();
  void Notify(uint32_t reason);
  template <typename T>
  T* At(uint32_t rva) const {
    return reinterpret_cast<T*>(base_ + rva);
  }

  uintptr_t base_ = 0, preferred_ = 0;
  uint32_t size_ = 0;
  uint32_t entryPoint_ = 0;
  std::string fileName_;
  std::vector<uint32_t> pageProtection_;  // PAGE_* per page
  std::vector<uint32_t> sectionRvas_;
  std::vector<uint8_t> symbols_;  // COFF symbols and string table
  uint32_t symbolCount_ = 0;
  int tlsIndex_ = -1;
  bool attached_ = false;
};

// The images loaded now, for the system functions that name modules.
// A name matches a file name without regard to case; a name without an
// extension means .dll, as Windows reads it; folders are ignored.
Image* LoadedImageNamed(const char* name);
Image* LoadedImageAt(uintptr_t address);
Image* LoadedImageByHandle(uintptr_t handle);

}  // namespace quorvel::host::pe32

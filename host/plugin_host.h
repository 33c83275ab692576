// A host stand-in: loads a built plug-in through its export, the way the
// video editor does, and hands it frames with the controls set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/records.h"

namespace quorvel::host {

// The three controls as the host keeps them.
struct Controls {
  int32_t vertical = 0;     // slider 0: vertical method, 0 = off
  int32_t horizontal = 0;   // check box 0: horizontal pass when exactly 1
  int32_t progressive = 0;  // check box 1: progressive rules when non-zero
};

class PluginHost {
 public:
  // Loads the library at `path` and calls its GetFilterTable. Returns nullptr
  // with a message in *error when the library or the export is missing.
  static std::unique_ptr<PluginHost> Open(const std::string& path, std::string* error);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // The plug-in's own table, as GetFilterTable returned it.
  const FilterTable& Table() const { return *table_; }
  // The export and the table's callback as this program calls them (through
  // the loader's trampoline when it runs a Windows DLL itself).
  using GetFilterTableFn = FilterTable*(QUORVEL_CDECL*)();
  GetFilterTableFn Export() const { return export_; }
  ProcessFrameFn ProcessFrame() const { return process_; }

  // Calls ProcessFrame on the frame with the given controls, passing a copy of
  // the table whose value-array fields point at the controls, as a host does.
  int32_t Process(const Controls& controls, FrameRecord& frame) const;
  int32_t Process(const Controls& controls, YccPixel* pixels, int32_t w, int32_t h,
                  int32_t pitch) const;

 private:
  PluginHost(void* library, GetFilterTableFn fn, FilterTable* table, ProcessFrameFn process)
      : library_(library), export_(fn), table_(table), process_(process) {}
  void* library_;
  GetFilterTableFn export_;
  FilterTable* table_;
  ProcessFrameFn process_;
};

// The path of the plug-in built beside this program: $QUORVEL_PLUGIN if set,
// otherwise `fallback`.
std::string PluginPathFromEnvironment(const std::string& fallback);

}  // namespace quorvel::host

/*
 * Opens a plug-in library, gets its filter table and runs its frame callback with chosen controls.
 * Open does all the checks, so a constructed PluginHost has a table with a callback, and Process
 * can call it without testing again.
 */
#include "host/plugin_host.h"

#include <cstdlib>

#include "host/library_loader.h"

namespace quorvel::host {

std::unique_ptr<PluginHost> PluginHost::Open(const std::string& path, std::string* error) {
  void* lib = LoadSharedLibrary(path, error);
  if (lib == nullptr) return nullptr;
  auto fn =
      reinterpret_cast<GetFilterTableFn>(CallableEntry(lib, FindExport(lib, "GetFilterTable"), 0));
  FilterTable* table = fn != nullptr ? fn() : nullptr;
  if (table == nullptr || table->processFrame == nullptr) {
    if (error != nullptr)
      *error = path + ": no GetFilterTable export or no ProcessFrame in its table";
    UnloadSharedLibrary(lib);
    return nullptr;
  }
  auto process = reinterpret_cast<ProcessFrameFn>(
      CallableEntry(lib, reinterpret_cast<void*>(table->processFrame), 2));
  return std::unique_ptr<PluginHost>(new PluginHost(lib, fn, table, process));
}

// The table is the library's static storage, so a reference from Table() must not outlive this
// object.
PluginHost::~PluginHost() { UnloadSharedLibrary(library_); }

int32_t PluginHost::Process(const Controls& controls, FrameRecord& frame) const {
  int32_t sliders[1] = {controls.vertical};
  int32_t checks[2] = {controls.horizontal, controls.progressive};
  // The copy keeps the plug-in's table unwritten. Its value pointers lead to locals, valid only
  // during this call.
  FilterTable filter = *table_;
  filter.sliderValues = sliders;
  filter.checkValues = checks;
  return process_(&filter, &frame);
}

int32_t PluginHost::Process(const Controls& controls, YccPixel* pixels, int32_t w, int32_t h,
                            int32_t pitch) const {
  // Zeroes the host fields that the caller does not supply.
  FrameRecord frame{};
  frame.pixels = pixels;
  frame.w = w;
  frame.h = h;
  frame.pitch = pitch;
  return Process(controls, frame);
}

std::string PluginPathFromEnvironment(const std::string& fallback) {
  const char* env = std::getenv("QUORVEL_PLUGIN");
  // An empty variable counts as unset.
  return env != nullptr && *env != '\0' ? env : fallback;
}

}  // namespace quorvel::host

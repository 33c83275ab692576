// A DLL that imports data from msvcrt the PE32 loader does not provide:
// loading it must fail (pe32_loader_test.cpp).
#include <windows.h>

extern "C" __declspec(dllimport) char* _acmdln;

extern "C" __declspec(dllexport) const char* ProbeCommandLine() { return _acmdln; }

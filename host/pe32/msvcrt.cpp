// msvcrt as the DLL's startup and runtime use it. Memory and strings are
// this program's own C library (the DLL's pointers are 32-bit here too);
// streams are msvcrt's first three FILE records standing for this program's
// standard input, output and error.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/pe32/call.h"
#include "host/pe32/imports.h"

namespace quorvel::host::pe32 {
namespace {

// msvcrt's FILE, 32 bytes; _iob holds its 20 static streams.
struct CrtFile {
  char* ptr;
  int32_t count;
  char* base;
  int32_t flags;
  int32_t file;  // the descriptor
  int32_t charBuffer, bufferSize;
  char* tempName;
};
static_assert(sizeof(CrtFile) == 32);

CrtFile iob[20] = {{nullptr, 0, nullptr, 0x01, 0, 0, 0, nullptr},   // stdin, _IOREAD
                   {nullptr, 0, nullptr, 0x02, 1, 0, 0, nullptr},   // stdout, _IOWRT
                   {nullptr, 0, nullptr, 0x02, 2, 0, 0, nullptr}};  // stderr

FILE* Stream(CrtFile* f) {
  if (f == &iob[0]) return stdin;
  if (f == &iob[1]) return stdout;
  if (f == &iob[2]) return stderr;
  std::fprintf(stderr, "pe32 loader: a stream other than msvcrt's stdin, stdout, stderr\n");
  std::abort();
}

size_t QUORVEL_CRTAPI Fwrite(const void* data, size_t size, size_t count, CrtFile* f) {
  return std::fwrite(data, size, count, Stream(f));
}

// The DLL's runtime formats its own messages (%d, %s, %p); a 32-bit va_list
// is a pointer to the arguments under both ABIs.
int QUORVEL_CRTAPI Vfprintf(CrtFile* f, const char* format, va_list args) {
  return std::vfprintf(Stream(f), format, args);
}

// Runs each non-null function of [begin, end): the runtime's initialisers.
void QUORVEL_CRTAPI Initterm(void (**begin)(), void (**end)()) {
  for (; begin < end; ++begin) {
    if (*begin != nullptr) {
      CheckedCall(reinterpret_cast<const void*>(*begin), Convention::kCdecl, {}, "an initialiser");
    }
  }
}

// msvcrt's numbered runtime locks, recursive.
std::recursive_mutex locks[64];

std::recursive_mutex& Lock(int number) {
  if (number < 0 || number >= 64) {
    std::fprintf(stderr, "pe32 loader: _lock(%d): no such lock\n", number);
    std::abort();
  }
  return locks[number];
}

void QUORVEL_CRTAPI LockImport(int number) { Lock(number).lock(); }
void QUORVEL_CRTAPI UnlockImport(int number) { Lock(number).unlock(); }

// A fatal runtime error: its number, and exit status 255, as msvcrt does.
[[noreturn]] void QUORVEL_CRTAPI AmsgExit(int code) {
  std::fprintf(stderr, "runtime error R60%02d\n", code);
  std::fflush(stdout);
  _exit(255);
}

[[noreturn]] void QUORVEL_CRTAPI Abort() { std::abort(); }
void* QUORVEL_CRTAPI Malloc(size_t n) { return std::malloc(n); }
void* QUORVEL_CRTAPI Calloc(size_t n, size_t size) { return std::calloc(n, size); }
void* QUORVEL_CRTAPI Realloc(void* p, size_t n) { return std::realloc(p, n); }
void QUORVEL_CRTAPI Free(void* p) { std::free(p); }
size_t QUORVEL_CRTAPI Strlen(const char* s) { return std::strlen(s); }
int QUORVEL_CRTAPI Strcmp(const char* a, const char* b) { return std::strcmp(a, b); }
int QUORVEL_CRTAPI Strncmp(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
void* QUORVEL_CRTAPI Memcpy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }
void* QUORVEL_CRTAPI Memmove(void* d, const void* s, size_t n) { return std::memmove(d, s, n); }
void* QUORVEL_CRTAPI Memset(void* d, int c, size_t n) { return std::memset(d, c, n); }
int QUORVEL_CRTAPI Memcmp(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }
// The "C" locale's, as msvcrt has before a program sets another.
int QUORVEL_CRTAPI Tolower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
// The process environment, as the program was started with it.
char* QUORVEL_CRTAPI Getenv(const char* name) { return std::getenv(name); }

template <typename F>
const void* Fn(F* f) {
  return reinterpret_cast<const void*>(f);
}

}  // namespace

const ImportEntry kMsvcrtImports[] = {{"_amsg_exit", Fn(&AmsgExit)},
                                      {"_initterm", Fn(&Initterm)},
                                      {"_iob", iob, true},
                                      {"_lock", Fn(&LockImport)},
                                      {"_unlock", Fn(&UnlockImport)},
                                      {"abort", Fn(&Abort)},
                                      {"calloc", Fn(&Calloc)},
                                      {"free", Fn(&Free)},
                                      {"fwrite", Fn(&Fwrite)},
                                      {"getenv", Fn(&Getenv)},
                                      {"malloc", Fn(&Malloc)},
                                      {"memcmp", Fn(&Memcmp)},
                                      {"memcpy", Fn(&Memcpy)},
                                      {"memmove", Fn(&Memmove)},
                                      {"memset", Fn(&Memset)},
                                      {"realloc", Fn(&Realloc)},
                                      {"strcmp", Fn(&Strcmp)},
                                      {"strlen", Fn(&Strlen)},
                                      {"strncmp", Fn(&Strncmp)},
                                      {"tolower", Fn(&Tolower)},
                                      {"vfprintf", Fn(&Vfprintf)},
                                      {nullptr, nullptr}};

// msvcrt's data exports besides _iob: importing one of these cannot work
// through a code stub, so it fails the load.
const char* const kMsvcrtDataNotImplemented[] = {
    "__argc",   "__argv",     "__badioinfo",  "__initenv", "__lc_codepage", "__mb_cur_max",
    "__wargv",  "__winitenv", "_acmdln",      "_commode",  "_daylight",     "_dstbias",
    "_environ", "_fileinfo",  "_fmode",       "_HUGE",     "_mbctype",      "_osver",
    "_pctype",  "_pgmptr",    "_sys_errlist", "_sys_nerr", "_timezone",     "_tzname",
    "_wcmdln",  "_wenviron",  "_winmajor",    "_winminor", "_winver",       "_wpgmptr",
    nullptr};

}  // namespace quorvel::host::pe32

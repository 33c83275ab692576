// Windows: CreateProcessW with a command line quoted by the C runtime's rules
// (WindowsCommandLine), the program found on PATH by this process (never in
// the current folder, where CreateProcess would look first), and every child
// in a job that the system kills when this process ends, however it ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "cli/common/utf16.h"
#include "cli/language/translate.h"
#include "cli/media/child_process.h"

namespace quorvel::cli {
namespace {

bool IsFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `program` as given when it names a folder, else NAME.exe in the first
// folder of PATH that has it; "" when there is none.
std::wstring FindProgram(const std::string& program) {
  std::wstring wide = WideFromUtf8(program);
  if (wide.find_first_of(L"\\/:") != std::wstring::npos) return IsFile(wide) ? wide : L"";
  // The size test keeps the pointer inside the string: ffmpeg becomes ffmpeg.exe, FFMPEG.EXE
  // stays.
  if (wide.size() < 4 || _wcsicmp(wide.c_str() + wide.size() - 4, L".exe") != 0) wide += L".exe";
  const DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(n, L'\0');
  // The first call counts the closing null, the second does not: for C:\a they give 5 and 4. An
  // unset PATH leaves an empty string, so nothing is found.
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), n));
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    // An empty entry would leave the bare name to be tested in the current folder.
    if (folder.empty()) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    if (IsFile(folder + wide)) return folder + wide;
  }
  return L"";
}

// The job every child joins: closed, with the process, it kills them all.
HANDLE ChildJob() {
  // Made once and not closed here, since closing the last handle kills the children. It is not
  // inheritable, so no child can keep the job open.
  static HANDLE job = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    if (h != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    return h;
  }();
  return job;
}

std::string PipeError() { return Tr("cannot make a pipe (error %1$d)", GetLastError()); }

}  // namespace

void KillChildrenFromSignal() {}  // the job does it

struct ChildProcess::System {
  HANDLE process = nullptr;
  HANDLE errorPipe = nullptr;
  std::thread errorReader;

  // Runs on errorReader, so a child that writes many errors does not block on a full pipe. The
  // read fails, ending the loop, once the last write end is closed.
  void ReadErrors(ErrorTail* tail) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(errorPipe, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
      tail->Append(buffer, n);
    }
  }

  // The process must end before the join, as the reader goes on until the child's end of the pipe
  // closes; the pipe is closed last, when no thread reads it. With no process left, a second call
  // gives 1, which Wait reports as failure.
  DWORD Reap(bool killIt) {
    DWORD status = 1;
    if (process != nullptr) {
      if (killIt) TerminateProcess(process, 1);
      WaitForSingleObject(process, INFINITE);
      GetExitCodeProcess(process, &status);
      CloseHandle(process);
      process = nullptr;
    }
    if (errorReader.joinable()) errorReader.join();
    if (errorPipe != nullptr) CloseHandle(errorPipe);
    errorPipe = nullptr;
    return status;
  }
};

ChildProcess::ChildProcess() : system_(std::make_unique<System>()) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         Pipe pipe, bool* notFound, std::string* error) {
  const std::wstring exe = FindProgram(program);
  *notFound = exe.empty();
  if (exe.empty()) {
    *error = Tr("cannot run %1$s: not found", program);
    return false;
  }
  std::vector<std::wstring> words = {exe};
  for (const std::string& a : args) words.push_back(WideFromUtf8(a));
  std::wstring line = WindowsCommandLine(words);
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE dataRead, dataWrite, errorRead, errorWrite;
  if (!CreatePipe(&dataRead, &dataWrite, &inherit, 1 << 20)) {
    *error = PipeError();
    return false;
  }
  if (!CreatePipe(&errorRead, &errorWrite, &inherit, 0)) {
    *error = PipeError();
    CloseHandle(dataRead);
    CloseHandle(dataWrite);
    return false;
  }
  const bool readsOutput = pipe == Pipe::kItsOutput;
  HANDLE ours = readsOutput ? dataRead : dataWrite;
  HANDLE theirs = readsOutput ? dataWrite : dataRead;
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
  // The error reader first, so that a thread the system cannot give (short
  // of memory) costs no program started: it ends when its pipe closes.
  system_->errorPipe = errorRead;
  std::string reason;
  if (!StartThread(
          &system_->errorReader, [s = system_.get(), tail = &errors_] { s->ReadErrors(tail); },
          &reason)) {
    CloseHandle(dataRead);
    CloseHandle(dataWrite);
    CloseHandle(errorWrite);
    system_->Reap(false);
    *error = Tr("cannot run %1$s: %2$s", program, reason);
    return false;
  }
  HANDLE nul = readsOutput ? CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherit, OPEN_EXISTING, 0, nullptr)
                           : nullptr;
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = readsOutput ? nul : theirs;
  start.hStdOutput = readsOutput ? theirs : GetStdHandle(STD_ERROR_HANDLE);
  start.hStdError = errorWrite;
  // A process group of its own, for which the console's Ctrl+C is off: it
  // reaches this process alone, whose end the job ends the child with.
  // ffmpeg catches Ctrl+C, and ended on its own it would pass for a file
  // cut short.
  PROCESS_INFORMATION info{};
  const BOOL made =
      CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &start, &info);
  const DWORD madeError = GetLastError();
  CloseHandle(theirs);
  CloseHandle(errorWrite);
  if (nul != nullptr && nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!made) {
    CloseHandle(ours);
    system_->Reap(false);
    *error = Tr("cannot run %1$s (error %2$d)", program, madeError);
    return false;
  }
  if (ChildJob() != nullptr) AssignProcessToJobObject(ChildJob(), info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  system_->process = info.hProcess;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(ours),
                                 (readsOutput ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
  stream_ = fd >= 0 ? _fdopen(fd, readsOutput ? "rb" : "wb") : nullptr;
  if (stream_ == nullptr) {
    if (fd >= 0) _close(fd);
    *error = Tr("cannot open a pipe: %1$s", "_open_osfhandle");
    Kill();
    return false;
  }
  return true;
}

bool ChildProcess::Wait(bool killIt) {
  // Closed before the wait: a child reading from the pipe takes this as the end of its input, and
  // would otherwise be waited for without end.
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  return system_->Reap(killIt) == 0;
}

}  // namespace quorvel::cli

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/process/low_integrity_token_windows.h"
#include "core/process/process.h"
#include "core/wide_text.h"
#include "core/windows_command_line.h"

namespace dozurazi::core {
namespace {

using namespace std::chrono_literals;

// One kernel handle, closed when this goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

Error LastError(const std::string& step) {
  return Error(step + ": " + SystemErrorText(::GetLastError()));
}

void Append(CapturedOutput& sink, const char* data, size_t n, size_t keep) {
  sink.total += n;
  if (sink.data.size() < keep) sink.data.append(data, std::min(n, keep - sink.data.size()));
}

SECURITY_ATTRIBUTES Inheritable() {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  return sa;
}

// The job every process of the run lives in. Closing its last handle (ours,
// which no child inherits) kills them all, so a client that dies takes the
// run with it; a crash ends the crashing process at once instead of waiting
// on an error dialog; no process may break away.
Result<OwnedHandle> CreateRunJob(const ProcessOptions& options, HANDLE port) {
  OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return Fail(LastError("creating job object"));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  auto& basic = limits.BasicLimitInformation;
  basic.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (options.memory_limit_bytes > 0) {
    basic.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(options.memory_limit_bytes);
  }
  if (options.cpu_limit_seconds > 0) {
    // In 100 ns units.
    constexpr uint64_t kTicks = 10'000'000;
    constexpr uint64_t kMaxSeconds = static_cast<uint64_t>(INT64_MAX) / kTicks;
    basic.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
    basic.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>(std::min(options.cpu_limit_seconds, kMaxSeconds) * kTicks);
  }
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
    return Fail(LastError("setting the job's limits"));
  }
  // The port only tells us early that the job became empty; without it the
  // wait looks at the job's process count now and then.
  if (port) {
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = job.get();
    association.CompletionPort = port;
    ::SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                              sizeof association);
  }
  return job;
}

struct OutputPipe {
  OwnedHandle read;   // ours, overlapped
  OwnedHandle write;  // the child's, inheritable
};

// An anonymous pipe cannot be read with overlapped I/O, so each output
// stream is a named pipe of one instance under a name nobody can guess; the
// first-instance flag makes the call fail rather than join a pipe someone
// else created under it, and the client end is opened at once.
Result<OutputPipe> MakeOutputPipe() {
  static std::atomic<uint64_t> counter{0};
  std::random_device random;
  wchar_t name[128];
  std::swprintf(name, std::size(name), L"\\\\.\\pipe\\dozurazi-%lu-%llu-%08x%08x",
                ::GetCurrentProcessId(), static_cast<unsigned long long>(++counter), random(),
                random());
  constexpr DWORD kBuffer = 64 * 1024;
  OutputPipe pipe;
  pipe.read = OwnedHandle(::CreateNamedPipeW(
      name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, kBuffer,
      0, nullptr));
  if (!pipe.read) return Fail(LastError("creating pipe"));
  SECURITY_ATTRIBUTES sa = Inheritable();
  pipe.write = OwnedHandle(
      ::CreateFileW(name, GENERIC_WRITE, 0, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!pipe.write) return Fail(LastError("creating pipe"));
  return pipe;
}

// "NAME=value" entries as the UTF-16 block CreateProcessW takes, sorted by
// name without regard to case as Windows requires. An entry without a name
// or with a NUL cannot be written into the block and is left out. The sort
// is stable, so of two entries with one name the first still wins.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::vector<std::wstring> entries;
  for (const auto& entry : env) {
    // A leading '=' belongs to the name (the hidden "=C:" entries).
    if (entry.find('\0') != std::string::npos || entry.find('=', 1) == std::string::npos) {
      continue;
    }
    entries.push_back(Widen(entry));
  }
  auto name = [](const std::wstring& entry) {
    return std::wstring_view(entry).substr(0, entry.find(L'=', 1));
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    auto x = name(a);
    auto y = name(b);
    return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                  static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// cmd.exe from the system folder, never from COMSPEC or a search: the
// environment is not ours to trust for which program reads the line.
Result<std::wstring> CmdExePath() {
  wchar_t dir[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return Fail(LastError("finding cmd.exe"));
  return std::wstring(dir, n) + L"\\cmd.exe";
}

// A program that reads its command line in the system code page (a narrow
// main, GetCommandLineA) gets it converted with best-fit mapping, which
// turns look-alikes into the characters the split acts on: U+FF02
// (fullwidth quotation mark) into '"', U+FF3C into a backslash, U+3000 into
// a space. Its split would then differ from ours, and one argument could
// become several, so such a line is refused. A double-byte code page's trail
// bytes are not characters of their own and are not counted.
// That code page is the system's, not ours: our manifest makes our own
// UTF-8, a program without such a manifest gets the one of the system
// locale.
UINT SystemCodePage() {
  wchar_t value[16];
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage",
                     L"ACP", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS) {
    if (UINT code_page = static_cast<UINT>(std::wcstoul(value, nullptr, 10))) return code_page;
  }
  DWORD code_page = 0;
  if (::GetLocaleInfoEx(
          LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
          reinterpret_cast<wchar_t*>(&code_page), sizeof code_page / sizeof(wchar_t))) {
    return code_page;
  }
  return ::GetACP();
}

Status SameSplitInCodePage(const std::string& program, const std::wstring& line) {
  const UINT code_page = SystemCodePage();
  if (code_page == CP_UTF8 || line.empty()) return {};
  const int size = static_cast<int>(line.size());
  int n = ::WideCharToMultiByte(code_page, 0, line.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(std::max(n, 0)), '\0');
  ::WideCharToMultiByte(code_page, 0, line.data(), size, narrow.data(), n, nullptr, nullptr);
  auto acts_on = [](unsigned c) { return c == '"' || c == '\\' || c == ' ' || c == '\t'; };
  size_t wide_count = 0;
  for (wchar_t c : line) wide_count += acts_on(c) ? 1 : 0;
  size_t narrow_count = 0;
  for (size_t i = 0; i < narrow.size(); ++i) {
    auto c = static_cast<unsigned char>(narrow[i]);
    if (::IsDBCSLeadByteEx(code_page, c)) {
      ++i;
      continue;
    }
    narrow_count += acts_on(c) ? 1 : 0;
  }
  if (narrow_count == wide_count) return {};
  return Fail("refusing to start " + program +
              ": an argument holds a character that programs reading the command line in the "
              "system code page (" +
              std::to_string(code_page) + ") would take for a quotation mark, backslash or space");
}

// The program CreateProcessW starts and the line it gets.
struct Launch {
  std::wstring application;
  std::wstring command_line;
};

Result<Launch> PrepareLaunch(const std::vector<std::string>& argv) {
  if (IsBatchFile(argv[0])) {
    auto cmd = CmdExePath();
    if (!cmd) return Fail(cmd.error());
    // cmd.exe would look for a bare name on PATH too; like any other
    // program, the batch file is taken as it stands (a relative name in the
    // working folder).
    std::vector<std::string> full = argv;
    std::wstring path(32768, L'\0');
    DWORD n = ::GetFullPathNameW(Widen(argv[0]).c_str(), static_cast<DWORD>(path.size()),
                                 path.data(), nullptr);
    if (n == 0 || n >= path.size()) return Fail(LastError("starting " + argv[0]));
    path.resize(n);
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Fail("starting " + argv[0] + ": " + SystemErrorText(ERROR_FILE_NOT_FOUND));
    }
    full[0] = Narrow(path);
    auto line = BatchCommandLine(Narrow(*cmd), full);
    if (!line) return Fail(line.error());
    Launch launch{*cmd, Widen(*line)};
    // What the batch file hands on reaches the next program as written.
    if (auto same = SameSplitInCodePage(argv[0], launch.command_line); !same) {
      return Fail(same.error());
    }
    return launch;
  }
  auto line = WindowsCommandLine(argv);
  if (!line) return Fail(line.error());
  Launch launch{Widen(argv[0]), Widen(*line)};
  if (auto same = SameSplitInCodePage(argv[0], launch.command_line); !same) {
    return Fail(same.error());
  }
  return launch;
}

// The inheritance list of one start: the child gets these handles and no
// other, whatever else of ours is inheritable at that moment.
class HandleList {
 public:
  explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
  ~HandleList() {
    if (ready_) ::DeleteProcThreadAttributeList(list());
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  Status Init() {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    if (!::InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
      return Fail(LastError("preparing the inherited handles"));
    }
    ready_ = true;
    if (!::UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return Fail(LastError("preparing the inherited handles"));
    }
    return {};
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  bool ready_ = false;
};

// One output stream, read with overlapped I/O so the waiting thread can
// wait on both streams, the program and the context at once. Not movable:
// the kernel writes into the OVERLAPPED record and the buffer while a read
// is queued.
class PipeReader {
 public:
  explicit PipeReader(OwnedHandle pipe)
      : pipe_(std::move(pipe)),
        event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        buffer_(std::make_unique<char[]>(kBufferSize)) {}
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() { Stop(); }

  bool ok() const { return static_cast<bool>(event_); }
  // A read is queued (or done and not yet collected); false once the
  // stream ended or was stopped.
  bool pending() const { return pending_; }
  HANDLE event() const { return event_.get(); }

  void Start() { Issue(); }

  // Takes what a finished read brought and queues the next; false when the
  // read is still waiting for data, or the stream ended.
  bool Collect(CapturedOutput& sink, size_t keep) {
    if (!pending_) return false;
    DWORD n = 0;
    if (!::GetOverlappedResult(pipe_.get(), &overlapped_, &n, FALSE)) {
      if (::GetLastError() == ERROR_IO_INCOMPLETE) return false;
      // ERROR_BROKEN_PIPE: every writer is gone.
      pending_ = false;
      pipe_.reset();
      return false;
    }
    pending_ = false;
    Append(sink, buffer_.get(), n, keep);
    Issue();
    return true;
  }

  // Cancels a queued read and waits for the cancellation, so the buffer
  // outlives the I/O.
  void Stop() {
    if (pending_) {
      ::CancelIoEx(pipe_.get(), &overlapped_);
      DWORD n = 0;
      ::GetOverlappedResult(pipe_.get(), &overlapped_, &n, TRUE);
      pending_ = false;
    }
    pipe_.reset();
  }

 private:
  static constexpr DWORD kBufferSize = 64 * 1024;

  void Issue() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    // Done at once or queued: either way the event is set when it is done
    // and GetOverlappedResult gives the count. A zero-byte read is a
    // zero-byte write, not the end.
    if (::ReadFile(pipe_.get(), buffer_.get(), kBufferSize, nullptr, &overlapped_) ||
        ::GetLastError() == ERROR_IO_PENDING) {
      pending_ = true;
      return;
    }
    pipe_.reset();
  }

  OwnedHandle pipe_;
  OwnedHandle event_;
  std::unique_ptr<char[]> buffer_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

DWORD WaitTimeoutMs(const Context& ctx) {
  auto deadline = ctx.Deadline();
  if (!deadline) return INFINITE;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left < 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<DWORD>(left);
}

// A started program, its job and its output.
class Run {
 public:
  // `err` is empty when standard error goes into the output pipe.
  Run(OwnedHandle job, OwnedHandle port, OwnedHandle process, OwnedHandle out, OwnedHandle err,
      HANDLE wake)
      : job_(std::move(job)),
        port_(std::move(port)),
        process_(std::move(process)),
        out_(std::move(out)),
        err_(err ? std::make_unique<PipeReader>(std::move(err)) : nullptr),
        wake_(wake) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  // Nothing of the run outlives it, whichever way it ended.
  ~Run() { KillEverything(); }

  bool ready() const { return out_.ok() && (!err_ || err_->ok()); }

  Result<ProcessResult> Watch(const Context& ctx, const ProcessOptions& options);

 private:
  void KillEverything();
  void CollectAll(ProcessResult& result, size_t keep);
  void DrainOutput(ProcessResult& result, size_t keep);

  OwnedHandle job_;
  OwnedHandle port_;
  OwnedHandle process_;
  PipeReader out_;
  std::unique_ptr<PipeReader> err_;
  HANDLE wake_;
  bool swept_ = false;
};

// Terminates every process in the job, again and again until it holds
// none: one that was being started while the job was terminated joins it
// afterwards.
void Run::KillEverything() {
  if (swept_) return;
  swept_ = true;
  for (;;) {
    ::TerminateJobObject(job_.get(), 1);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info,
                                     sizeof info, nullptr)) {
      // Cannot happen with our own handle; closing the job still kills them.
      return;
    }
    if (info.ActiveProcesses == 0) return;
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED overlapped = nullptr;
    if (!port_ || !::GetQueuedCompletionStatus(port_.get(), &message, &key, &overlapped, 10)) {
      ::Sleep(1);
    }
  }
}

// One read per stream and round, so that a stream that never pauses still
// lets the round look at the context and the flood limit.
void Run::CollectAll(ProcessResult& result, size_t keep) {
  out_.Collect(result.out, keep);
  if (err_) err_->Collect(result.err, keep);
}

// Once every process of the job is gone the pipes hold at most what they
// buffered, and a read returns the end at once. A handle smuggled out of the
// job (duplicated into another process) could keep a pipe open: that is
// given a moment, never a wait.
void Run::DrainOutput(ProcessResult& result, size_t keep) {
  auto until = Clock::now() + 200ms;
  auto drain = [&](PipeReader& reader, CapturedOutput& sink) {
    while (reader.pending()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) break;
      if (reader.Collect(sink, keep) || !reader.pending()) continue;
      ::WaitForSingleObject(reader.event(), static_cast<DWORD>(left));
    }
    reader.Stop();
  };
  drain(out_, result.out);
  if (err_) drain(*err_, result.err);
}

Result<ProcessResult> Run::Watch(const Context& ctx, const ProcessOptions& options) {
  ProcessResult result;
  const size_t keep = options.keep_bytes;
  out_.Start();
  if (err_) err_->Start();
  for (;;) {
    if (ctx.Done()) {
      KillEverything();
      result.end = ctx.Err().IsCanceled() ? ProcessEnd::kCanceled : ProcessEnd::kDeadline;
      return result;
    }
    CollectAll(result, keep);
    if (options.kill_after_bytes > 0 &&
        result.out.total + result.err.total > options.kill_after_bytes) {
      KillEverything();
      result.end = ProcessEnd::kFlood;
      return result;
    }
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) break;
    std::array<HANDLE, 4> waits{};
    DWORD count = 0;
    waits[count++] = wake_;
    waits[count++] = process_.get();
    if (out_.pending()) waits[count++] = out_.event();
    if (err_ && err_->pending()) waits[count++] = err_->event();
    if (::WaitForMultipleObjects(count, waits.data(), FALSE, WaitTimeoutMs(ctx)) == WAIT_FAILED) {
      ::Sleep(1);
    }
  }
  // The program has ended: what it left running goes now, so that nothing
  // holds the pipes open past it, then the rest of its output is read.
  KillEverything();
  DrainOutput(result, keep);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.get(), &code)) {
    return Fail(LastError("reading the exit code of " + options.argv[0]));
  }
  result.end = ProcessEnd::kExited;
  result.exit_code = static_cast<int64_t>(code);
  return result;
}

}  // namespace

Result<ProcessResult> RunProcess(const Context& ctx, const ProcessOptions& options) {
  if (options.argv.empty()) return Fail("no program to run");
  if (ctx.Done()) return Fail(ctx.Err());
  if (!options.limits.empty()) {
    return Fail("resource limits of this kind do not exist on Windows (see memory_limit_bytes)");
  }
  const std::string& program = options.argv[0];
  auto launch = PrepareLaunch(options.argv);
  if (!launch) return Fail(launch.error());
  std::wstring environment;
  if (options.env) environment = EnvironmentBlock(*options.env);

  OwnedHandle wake(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!wake) return Fail(LastError("creating event"));
  // Declared after the event, so it is unregistered before the event closes.
  auto on_done = ctx.OnDone([event = wake.get()] { ::SetEvent(event); });

  OwnedHandle port(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  auto job = CreateRunJob(options, port.get());
  if (!job) return Fail(job.error());

  SECURITY_ATTRIBUTES sa = Inheritable();
  OwnedHandle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &sa, OPEN_EXISTING, 0, nullptr));
  if (!null_input) return Fail(LastError("opening the null device"));
  auto out = MakeOutputPipe();
  if (!out) return Fail(out.error());
  std::optional<OutputPipe> err;
  if (!options.merge_output) {
    auto made = MakeOutputPipe();
    if (!made) return Fail(made.error());
    err.emplace(std::move(*made));
  }
  HANDLE err_write = err ? err->write.get() : out->write.get();

  std::vector<HANDLE> inherited = {null_input.get(), out->write.get()};
  if (err) inherited.push_back(err->write.get());
  HandleList handles(std::move(inherited));
  if (auto ready = handles.Init(); !ready) return Fail(ready.error());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input.get();
  startup.StartupInfo.hStdOutput = out->write.get();
  startup.StartupInfo.hStdError = err_write;
  startup.lpAttributeList = handles.list();
  // Suspended until it is in the job, so not even its first instruction
  // runs outside it; its own group, so a Ctrl+C at our console is not its.
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                      CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP;
  // A confined run starts at low integrity (low_integrity_token_windows.h):
  // it writes nowhere but its private temporary folder, labelled for it.
  UniqueHandle token;
  if (options.confinement) {
    auto made = MakeLowIntegrityToken();
    if (!made) return Fail("starting " + program + ": " + made.error().message());
    token = std::move(*made);
  }
  PROCESS_INFORMATION info{};
  void* block = options.env ? environment.data() : nullptr;
  BOOL started =
      token ? ::CreateProcessAsUserW(token.get(), launch->application.c_str(),
                                     launch->command_line.data(), nullptr, nullptr, TRUE, flags,
                                     block, nullptr, &startup.StartupInfo, &info)
            : ::CreateProcessW(launch->application.c_str(), launch->command_line.data(), nullptr,
                               nullptr, TRUE, flags, block, nullptr, &startup.StartupInfo, &info);
  if (!started) {
    return Fail(LastError("starting " + program));
  }
  OwnedHandle process(info.hProcess);
  OwnedHandle thread(info.hThread);
  if (!::AssignProcessToJobObject(job->get(), process.get())) {
    Error error = LastError("starting " + program + ": joining its job");
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    return Fail(error);
  }
  // Only the child holds the write ends now, so a read ends when it and
  // everything it started are gone.
  null_input.reset();
  out->write.reset();
  OwnedHandle err_read;
  if (err) {
    err->write.reset();
    err_read = std::move(err->read);
  }
  Run run(std::move(*job), std::move(port), std::move(process), std::move(out->read),
          std::move(err_read), wake.get());
  if (!run.ready()) return Fail(LastError("creating event"));
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    return Fail(LastError("starting " + program));
  }
  thread.reset();
  return run.Watch(ctx, options);
}

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

bool IsRegularFile(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A PATH value's entries: separated by ';' outside quotes, quotes removed
// (an entry may be quoted because it holds a ';').
std::vector<std::string> SplitPathList(std::string_view value) {
  std::vector<std::string> entries(1);
  bool quoted = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.emplace_back();
    } else {
      entries.back() += c;
    }
  }
  return entries;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A drive and a root (C:\ or C:/) or a network share (\\server\share);
// "\x" and "C:x" depend on the working folder.
bool IsAbsolute(std::string_view path) {
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      IsSeparator(path[2])) {
    return true;
  }
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// The extensions to try, in PATHEXT's order, of the kinds RunProcess can
// start: a program (.com, .exe) or a batch file. Others (.js, .vbs, ...)
// need a host program, and picking one would hide a runnable one later on
// the path.
std::vector<std::string> RunnableExtensions() {
  std::string value;
  wchar_t buffer[2048];
  DWORD n = ::GetEnvironmentVariableW(L"PATHEXT", buffer, std::size(buffer));
  if (n > 0 && n < std::size(buffer)) value = Narrow(std::wstring_view(buffer, n));
  if (value.empty()) value = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> extensions;
  for (auto& entry : SplitPathList(value)) {
    std::string ext = LowerAscii(entry);
    if (ext != ".com" && ext != ".exe" && ext != ".bat" && ext != ".cmd") continue;
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
      extensions.push_back(ext);
    }
  }
  return extensions;
}

// `base` as it stands when its extension is one of `extensions`, otherwise
// with each of them in turn.
std::optional<std::string> FindWithExtensions(const std::string& base,
                                              const std::vector<std::string>& extensions) {
  auto dot = base.rfind('.');
  auto separator = base.find_last_of("\\/:");
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
    std::string ext = LowerAscii(base.substr(dot));
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) {
      if (IsRegularFile(base)) return base;
      return std::nullopt;
    }
  }
  for (const auto& ext : extensions) {
    std::string candidate = base + ext;
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LookPath(std::string_view program, std::string_view path_value) {
  if (program.empty()) return std::nullopt;
  const auto extensions = RunnableExtensions();
  bool has_drive = program.size() >= 2 && std::isalpha(static_cast<unsigned char>(program[0])) &&
                   program[1] == ':';
  if (has_drive || program.find_first_of("\\/") != std::string_view::npos) {
    return FindWithExtensions(std::string(program), extensions);
  }
  for (auto& dir : SplitPathList(path_value)) {
    if (!IsAbsolute(dir)) continue;
    if (!IsSeparator(dir.back())) dir += '\\';
    if (auto found = FindWithExtensions(dir + std::string(program), extensions)) return found;
  }
  return std::nullopt;
}

std::optional<std::string> LookPath(std::string_view program) {
  std::wstring path(32767, L'\0');
  DWORD n = ::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
  path.resize(n < path.size() ? n : 0);
  return LookPath(program, Narrow(path));
}

}  // namespace dozurazi::core

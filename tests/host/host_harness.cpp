#include "host_harness.h"

#include <cstdio>

namespace host {

namespace {
int gFailures = 0;

struct RegisteredCase {
  const char* name;
  CaseFunction run;
};
std::vector<RegisteredCase>& Cases() {
  static std::vector<RegisteredCase> cases;
  return cases;
}
}  // namespace

// The thunk: saves the stack pointer, pushes the arguments last to first, calls, and measures
// how far the stack pointer is from where it was before the pushes.
asm(R"(
  .text
  .globl _CallStdcallChecked
_CallStdcallChecked:
  pushl %ebp
  movl  %esp, %ebp
  pushl %esi
  pushl %edi
  pushl %ebx
  movl  12(%ebp), %esi
  movl  16(%ebp), %ecx
  movl  %esp, %edi
1:
  testl %ecx, %ecx
  jz    2f
  decl  %ecx
  pushl (%esi,%ecx,4)
  jmp   1b
2:
  call  *8(%ebp)
  movl  %esp, %ecx
  subl  %edi, %ecx
  movl  20(%ebp), %edx
  movl  %ecx, (%edx)
  movl  %edi, %esp
  popl  %ebx
  popl  %edi
  popl  %esi
  popl  %ebp
  ret
)");

int FailureCount() { return gFailures; }

FailureReport::FailureReport(const char* file, int line, const char* expression) {
  message_ << file << ":" << line << ": CHECK(" << expression << ") failed: ";
}

FailureReport::~FailureReport() {
  ++gFailures;
  std::fprintf(stderr, "%s\n", message_.str().c_str());
}

CaseRegistrar::CaseRegistrar(const char* name, CaseFunction run) { Cases().push_back({name, run}); }

int RunAllCases(const Context& context) {
  int failedCases = 0;
  for (const RegisteredCase& c : Cases()) {
    const int before = gFailures;
    std::printf("[ RUN  ] %s\n", c.name);
    std::fflush(stdout);
    c.run(context);
    const bool ok = gFailures == before;
    if (!ok) ++failedCases;
    std::printf("[ %s ] %s\n", ok ? " OK " : "FAIL", c.name);
    std::fflush(stdout);
  }
  std::printf("%d cases, %d failed, %d failed checks\n", static_cast<int>(Cases().size()),
              failedCases, gFailures);
  return failedCases == 0 ? 0 : 1;
}

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

Plugin LoadPlugin(const std::string& path, const char* const (&names)[5]) {
  Plugin plugin;
  plugin.module = LoadLibraryA(path.c_str());
  CHECK(plugin.module != nullptr) << "cannot load " << path << " (error " << GetLastError() << ")";
  if (plugin.module == nullptr) return plugin;
  for (int ordinal = 1; ordinal <= 5; ++ordinal) {
    FARPROC byName = GetProcAddress(plugin.module, names[ordinal - 1]);
    FARPROC byOrdinal = GetProcAddress(plugin.module, MAKEINTRESOURCEA(ordinal));
    CHECK(byName != nullptr) << path << ": no export named " << names[ordinal - 1];
    CHECK(byName == byOrdinal) << path << ": " << names[ordinal - 1] << " is not ordinal " << ordinal;
    plugin.exports[ordinal - 1] = byName;
  }
  CHECK(GetProcAddress(plugin.module, MAKEINTRESOURCEA(6)) == nullptr) << path << ": more than five exports";
  return plugin;
}

void UnloadPlugin(Plugin& plugin) {
  if (plugin.module != nullptr) {
    CHECK(FreeLibrary(plugin.module)) << "FreeLibrary failed";
  }
  plugin = Plugin();
}

std::vector<uint8_t> TakeLocalBlock(HLOCAL block, const char* what) {
  std::vector<uint8_t> bytes;
  CHECK(block != nullptr) << what << ": no block";
  if (block == nullptr) return bytes;
  CHECK((LocalFlags(block) & LMEM_LOCKCOUNT) == 0) << what << ": handed over locked";
  const SIZE_T size = LocalSize(block);
  const uint8_t* address = static_cast<const uint8_t*>(LocalLock(block));
  CHECK(address != nullptr) << what << ": cannot lock";
  if (address != nullptr) bytes.assign(address, address + size);
  LocalUnlock(block);
  CHECK(LocalFree(block) == nullptr) << what << ": LocalFree failed";
  return bytes;
}

int32_t __stdcall RecordProgress(int32_t nNum, int32_t nDenom, int32_t lData) {
  ProgressLog* log = reinterpret_cast<ProgressLog*>(static_cast<intptr_t>(lData));
  log->denominator = nDenom;
  log->calls.push_back(nNum);
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

std::string ToString(const std::vector<int>& values) {
  std::string text = "{";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text + "}";
}

}  // namespace host

namespace {

// The stack check must be able to fail: a cdecl callee leaves its argument on the stack.
extern "C" int32_t __cdecl CdeclIdentity(int32_t value) { return value; }
extern "C" int32_t __stdcall StdcallIdentity(int32_t value) { return value; }

HOST_CASE(StackCheckTellsTheConventionsApart) {
  (void)context;
  const uint32_t argument = 42;
  int32_t delta = 1;
  CHECK(host::CallStdcallChecked(reinterpret_cast<const void*>(&StdcallIdentity), &argument, 1, &delta) == 42);
  CHECK(delta == 0) << "stdcall callee: delta " << delta;
  CHECK(host::CallStdcallChecked(reinterpret_cast<const void*>(&CdeclIdentity), &argument, 1, &delta) == 42);
  CHECK(delta == -4) << "cdecl callee: delta " << delta;
}

}  // namespace

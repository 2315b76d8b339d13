// A small Win32 test host: loads the real plug-in DLLs as a viewer does and calls their exports
// through a thunk that checks the stack, so an export that is not __stdcall, or takes the wrong
// number of arguments, is caught at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace host {

// ---- checks ----

int FailureCount();

// Prints a failed check with whatever is streamed into it, and counts it.
class FailureReport {
 public:
  FailureReport(const char* file, int line, const char* expression);
  ~FailureReport();
  template <typename T>
  FailureReport& operator<<(const T& value) {
    message_ << value;
    return *this;
  }

 private:
  std::ostringstream message_;
};

#define CHECK(condition) \
  if (condition) {       \
  } else                 \
    ::host::FailureReport(__FILE__, __LINE__, #condition)

// ---- cases ----

struct Context {
  std::string meranPath;  // Windows paths of the DLLs under test
  std::string tobekPath;
};

typedef void (*CaseFunction)(const Context&);
struct CaseRegistrar {
  CaseRegistrar(const char* name, CaseFunction run);
};
int RunAllCases(const Context& context);

#define HOST_CASE(name)                                          \
  static void name(const ::host::Context&);                      \
  static ::host::CaseRegistrar name##Registrar(#name, name);     \
  static void name(const ::host::Context& context)

// ---- calling exports ----

// Calls `function` with `count` 32-bit arguments, the first nearest the return address, and
// reports how far the stack pointer moved: 0 when the callee removed exactly its arguments.
extern "C" uint32_t CallStdcallChecked(const void* function, const uint32_t* args, uint32_t count,
                                       int32_t* stackDelta);

template <typename T>
uint32_t ToWord(T* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
inline uint32_t ToWord(std::nullptr_t) { return 0; }
template <typename T>
uint32_t ToWord(T value) {
  return static_cast<uint32_t>(value);
}

// Calls an export and checks that it balanced the stack.
template <typename... Args>
int32_t Invoke(FARPROC function, const char* what, Args... args) {
  const uint32_t words[] = {ToWord(args)...};
  int32_t delta = 0;
  const uint32_t result = CallStdcallChecked(reinterpret_cast<const void*>(function), words,
                                             sizeof...(Args), &delta);
  CHECK(delta == 0) << what << ": the stack moved by " << delta << " bytes";
  return static_cast<int32_t>(result);
}

// A path as the build gives it, in Unix form, as a Windows path: Wine maps the Unix root to Z:.
std::string WindowsPath(std::string path);

// A loaded plug-in and its five exports, found by name (and checked against the ordinals).
struct Plugin {
  HMODULE module = nullptr;
  FARPROC exports[5] = {};
  FARPROC operator[](int ordinal) const { return exports[ordinal - 1]; }
};
Plugin LoadPlugin(const std::string& path, const char* const (&names)[5]);
void UnloadPlugin(Plugin& plugin);

// ---- the host's side of a handed-over block ----

// The block's bytes; checks it was handed over unlocked and frees it.
std::vector<uint8_t> TakeLocalBlock(HLOCAL block, const char* what);

// A progress callback that records its calls and stops at a chosen one.
struct ProgressLog {
  int stopAt = -1;
  std::vector<int> calls;
  int32_t denominator = 0;
};
int32_t __stdcall RecordProgress(int32_t nNum, int32_t nDenom, int32_t lData);
inline int32_t LogData(ProgressLog* log) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(log)); }

std::string ToString(const std::vector<int>& values);

}  // namespace host

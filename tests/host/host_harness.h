// A small Windows test host, built for 32-bit and for 64-bit Windows: loads the real plug-in DLLs
// as a viewer does and calls their exports, ANSI and wide. On 32-bit Windows every call goes
// through a thunk that checks the stack, so an export that is not __stdcall, or takes the wrong
// number of arguments, is caught at once.
#pragma once

#include <windows.h>

#include "plugin_abi.h"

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

// Which exports a run of the cases goes through: the ANSI ones or the wide ones.
enum class Form { Ansi, Wide };
const char* FormName(Form form);

struct Context {
  std::string meranPath;  // Windows paths of the DLLs under test
  std::string tobekPath;
  Form form = Form::Ansi;
};

typedef void (*CaseFunction)(const Context&);
// The cases of an ordinary run, and those of a run under a double-byte ANSI code page.
enum class CaseGroup { Ordinary, DoubleByte };
struct CaseRegistrar {
  CaseRegistrar(const char* name, CaseFunction run, CaseGroup group = CaseGroup::Ordinary);
};

// Runs every case once for each form. The answers the cases give (see Answer) are held to the
// 32-bit ANSI answers: a 32-bit host takes those from its own ANSI run and writes them to
// `answersPath`; a 64-bit host reads them from there.
int RunAllCases(const Context& context, const std::string& answersPath);

#define HOST_CASE(name)                                          \
  static void name(const ::host::Context&);                      \
  static ::host::CaseRegistrar name##Registrar(#name, name);     \
  static void name(const ::host::Context& context)

// Runs the cases of the double-byte group once for each form, after checking that the system's
// ANSI code page is `codePage` (the run is started under a locale that has it). These cases
// hold no answers: the other runs have no such code page to answer in.
int RunDoubleByteCases(const Context& context, unsigned codePage);

#define HOST_DOUBLE_BYTE_CASE(name)                                                        \
  static void name(const ::host::Context&);                                                \
  static ::host::CaseRegistrar name##Registrar(#name, name, ::host::CaseGroup::DoubleByte); \
  static void name(const ::host::Context& context)

// Records the answer of one step of the current case, in a form that does not depend on the
// width of the build or of the strings: a result code, the fields of a record, a digest of a
// block. Every form and width must give the 32-bit ANSI answer for the same step.
void Answer(const std::string& step, const std::string& answer);

// An FNV-1a digest of bytes with their length, for answers about blocks.
std::string Digest(const std::vector<uint8_t>& bytes);

// ---- calling exports ----

// One argument slot of an export: 32 bits on 32-bit Windows, 64 bits on 64-bit Windows, where
// every argument travels in a register or an 8-byte stack slot.
#ifdef _WIN64
typedef uint64_t Word;
#else
typedef uint32_t Word;
#endif

template <typename T>
Word ToWord(T* pointer) {
  return static_cast<Word>(reinterpret_cast<uintptr_t>(pointer));
}
inline Word ToWord(std::nullptr_t) { return 0; }
// Signed values are sign-extended, so a negative `len` reaches a 64-bit export as negative.
template <typename T>
Word ToWord(T value) {
  return static_cast<Word>(value);
}

#ifndef _WIN64
// Calls `function` with `count` 32-bit arguments, the first nearest the return address, and
// reports how far the stack pointer moved: 0 when the callee removed exactly its arguments.
extern "C" uint32_t CallStdcallChecked(const void* function, const uint32_t* args, uint32_t count,
                                       int32_t* stackDelta);
#endif

// Calls `function` with the words of `args`.
Word CallWords(const void* function, const Word* args, uint32_t count, const char* what);

// Calls an export (on 32-bit Windows checking that it balanced the stack).
template <typename... Args>
int32_t Invoke(FARPROC function, const char* what, Args... args) {
  const Word words[] = {ToWord(args)...};
  return static_cast<int32_t>(CallWords(reinterpret_cast<const void*>(function), words, sizeof...(Args), what));
}

// A path as the build gives it, in Unix form, as a Windows path: Wine maps the Unix root to Z:.
std::string WindowsPath(std::string path);

// A loaded plug-in and its exports: the five ANSI ones, found by name and checked against the
// ordinals 1-5, and their five wide forms, found by name.
struct Plugin {
  HMODULE module = nullptr;
  FARPROC ansi[5] = {};
  FARPROC wide[5] = {};
  Form form = Form::Ansi;
  // Export `ordinal` (1-5) in the form of the run: GetArchiveInfo or GetArchiveInfoW, ...
  FARPROC operator[](int ordinal) const { return form == Form::Wide ? wide[ordinal - 1] : ansi[ordinal - 1]; }
};
Plugin LoadPlugin(const std::string& path, const char* const (&names)[5], Form form);
void UnloadPlugin(Plugin& plugin);

// ---- strings in the form of the run ----

// A zero-terminated string in the run's form: the ANSI bytes, or UTF-16 made from UTF-8.
class HostString {
 public:
  HostString(Form form, const std::string& utf8);
  const void* data() const { return form_ == Form::Wide ? static_cast<const void*>(wide_.c_str()) : narrow_.c_str(); }
  void* mutableData() { return form_ == Form::Wide ? static_cast<void*>(&wide_[0]) : &narrow_[0]; }

 private:
  Form form_;
  std::string narrow_;
  std::wstring wide_;
};

std::wstring Widen(const std::string& utf8);
// `wide` in the system's ANSI code page; fails the check when a character has no form there.
std::string ToAnsiCodePage(const std::wstring& wide);
std::string Narrow(const std::vector<uint8_t>& text, Form form, size_t units);

// ---- the host's side of a handed-over block ----

// The block's bytes; checks it was handed over unlocked and frees it.
std::vector<uint8_t> TakeLocalBlock(HLOCAL block, const char* what);

// A progress callback that records its calls and stops at a chosen one.
struct ProgressLog {
  int stopAt = -1;
  std::vector<int> calls;
  int32_t denominator = 0;
};
int32_t __stdcall RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData);
inline LongPtr LogData(ProgressLog* log) { return reinterpret_cast<LongPtr>(log); }

std::string ToString(const std::vector<int>& values);

}  // namespace host

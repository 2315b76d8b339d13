/*
 * Runs registered test cases against the exports of loaded DLLs and turns one shared failure count
 * into a 0 or 1 result. Registrars fill the case list during static initialization; RunCases then
 * walks one group in one form, and the cases call back here to load a plug-in, convert strings,
 * invoke exports and record answers. In an ordinary run the answers of both forms are compared
 * with the 32-bit ANSI ones, which reach the 64-bit host through a text file, so the 32-bit host
 * must run first. The shared state is plain globals without locks, so cases must run one at a
 * time.
 */
#include "host_harness.h"

#include <cstdio>

namespace host {

namespace {
// Grows over the whole process and is not reset between runs; a case's own result is the
// difference before and after it.
int gFailures = 0;

struct RegisteredCase {
  const char* name;
  CaseFunction run;
  CaseGroup group;
};
// The list is a function-local static, so it is constructed on first use, even when a registrar in
// another source file runs before this file's globals are initialized.
std::vector<RegisteredCase>& Cases() {
  static std::vector<RegisteredCase> cases;
  return cases;
}

// The answers of the run in progress, step by step, in order.
std::vector<std::pair<std::string, std::string>> gAnswers;
// Set by RunCases before each case, because Answer puts it in front of the step's name.
const char* gCaseName = "";
}  // namespace

#ifndef _WIN64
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

// The thunk restores the stack pointer itself after measuring, so a callee with the wrong
// convention becomes a failed check and the run can go on.
Word CallWords(const void* function, const Word* args, uint32_t count, const char* what) {
  int32_t delta = 0;
  const uint32_t result = CallStdcallChecked(function, args, count, &delta);
  CHECK(delta == 0) << what << ": the stack moved by " << delta << " bytes";
  return result;
}
#else
// One calling convention on 64-bit Windows: the words go in as the arguments of a function of
// that many words.
Word CallWords(const void* function, const Word* a, uint32_t count, const char* what) {
  typedef Word (*F2)(Word, Word);
  typedef Word (*F3)(Word, Word, Word);
  typedef Word (*F4)(Word, Word, Word, Word);
  typedef Word (*F5)(Word, Word, Word, Word, Word);
  typedef Word (*F6)(Word, Word, Word, Word, Word, Word);
  typedef Word (*F7)(Word, Word, Word, Word, Word, Word, Word);
  switch (count) {
    case 2: return reinterpret_cast<F2>(function)(a[0], a[1]);
    case 3: return reinterpret_cast<F3>(function)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<F4>(function)(a[0], a[1], a[2], a[3]);
    case 5: return reinterpret_cast<F5>(function)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return reinterpret_cast<F6>(function)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return reinterpret_cast<F7>(function)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  }
  // Reached only for a count outside 2 to 7; an export with another number of arguments needs its
  // own typedef and case above.
  CHECK(false) << what << ": no call with " << count << " arguments";
  return 0;
}
#endif

int FailureCount() { return gFailures; }

FailureReport::FailureReport(const char* file, int line, const char* expression) {
  message_ << file << ":" << line << ": CHECK(" << expression << ") failed: ";
}

// CHECK creates the report as a temporary, which dies at the end of the full statement. Counting
// and printing here therefore happen after everything streamed into it has arrived.
FailureReport::~FailureReport() {
  ++gFailures;
  std::fprintf(stderr, "%s\n", message_.str().c_str());
}

const char* FormName(Form form) { return form == Form::Wide ? "wide" : "ANSI"; }

CaseRegistrar::CaseRegistrar(const char* name, CaseFunction run, CaseGroup group) {
  Cases().push_back({name, run, group});
}

// Control characters are written as \xNN, so an answer is one line of text in the answers file.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up out of the escape branch where char is signed. The
    // backslash is escaped too, so a literal "\x09" in an answer cannot be confused with an
    // escaped tab.
    if (static_cast<unsigned char>(c) >= 0x20 && c != '\\') {
      out.push_back(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
      out += code;
    }
  }
  return out;
}

void Answer(const std::string& step, const std::string& answer) {
  // Both parts are escaped, which leaves the tab and the newline free to separate fields and lines
  // in the answers file.
  gAnswers.emplace_back(Escaped(std::string(gCaseName) + "/" + step), Escaped(answer));
}

std::string Digest(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  // XOR comes before the multiplication, as FNV-1a requires, and the unsigned product wraps modulo
  // 2^64. No bytes at all leave the starting value, after the length "0:".
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  char text[48];
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(hash));
  return text;
}

namespace {

typedef std::vector<std::pair<std::string, std::string>> Answers;

// Starts from an empty answer list and returns a copy, so the next run's clear does not touch
// answers already handed back.
Answers RunCases(const Context& context, CaseGroup group = CaseGroup::Ordinary) {
  gAnswers.clear();
  int failedCases = 0, count = 0;
  for (const RegisteredCase& c : Cases()) {
    if (c.group != group) continue;
    ++count;
    const int before = gFailures;
    gCaseName = c.name;
    std::printf("[ RUN  ] %s (%s)\n", c.name, FormName(context.form));
    std::fflush(stdout);
    c.run(context);
    const bool ok = gFailures == before;
    if (!ok) ++failedCases;
    std::printf("[ %s ] %s (%s)\n", ok ? " OK " : "FAIL", c.name, FormName(context.form));
    std::fflush(stdout);
  }
  std::printf("%s: %d cases, %d failed\n", FormName(context.form), count, failedCases);
  return gAnswers;
}

// Holds `have` to `want` step by step: the same steps, in the same order, with the same answers.
void CompareAnswers(const Answers& want, const Answers& have, const std::string& what) {
  // Without this, two empty lists would compare as equal and a run that recorded nothing would
  // pass.
  CHECK(!want.empty()) << "no reference answers to hold " << what << " to";
  size_t i = 0;
  for (; i < want.size() && i < have.size(); ++i) {
    CHECK(have[i] == want[i]) << what << ": step " << have[i].first << " answers \"" << have[i].second
                              << "\", the 32-bit ANSI exports answered " << want[i].first << " \"" << want[i].second << "\"";
    if (have[i] != want[i]) return;  // one report: the rest follows from it
  }
  // Reached when the common steps agree; it catches a list that is merely longer or shorter. With
  // 10 wanted and 8 given, i stops at 8 and the check fails.
  CHECK(i == want.size() && i == have.size()) << what << ": " << have.size() << " steps, the 32-bit ANSI run had "
                                              << want.size();
}

// Binary mode here and in ReadAnswers keeps the newline a single byte, so the reader has just one
// character to strip.
void WriteAnswers(const Answers& answers, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  CHECK(file != nullptr) << "cannot write " << path;
  if (file == nullptr) return;
  for (const auto& a : answers) std::fprintf(file, "%s\t%s\n", a.first.c_str(), a.second.c_str());
  std::fclose(file);
}

Answers ReadAnswers(const std::string& path) {
  Answers answers;
  FILE* file = std::fopen(path.c_str(), "rb");
  CHECK(file != nullptr) << "cannot read the 32-bit ANSI answers from " << path << ": run the 32-bit host first";
  if (file == nullptr) return answers;
  // Room for 4095 characters and the terminator; a line must fit in that, newline included, to be
  // read back whole.
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Escaped turns tabs inside the fields into \x09, so the first tab is the separator. A line
    // without one is skipped.
    const size_t tab = text.find('\t');
    if (tab != std::string::npos) answers.emplace_back(text.substr(0, tab), text.substr(tab + 1));
  }
  std::fclose(file);
  return answers;
}

}  // namespace

// Both forms run before anything is compared. The 32-bit host writes its ANSI answers and holds
// only its wide run to them, while the 64-bit host holds both of its runs to the file.
int RunAllCases(const Context& context, const std::string& answersPath) {
  Context ansi = context, wide = context;
  ansi.form = Form::Ansi;
  wide.form = Form::Wide;
  const Answers ansiAnswers = RunCases(ansi);
  const Answers wideAnswers = RunCases(wide);
  if (sizeof(void*) == 8) {
    const Answers reference = ReadAnswers(answersPath);
    CompareAnswers(reference, ansiAnswers, "64-bit ANSI");
    CompareAnswers(reference, wideAnswers, "64-bit wide");
  } else {
    WriteAnswers(ansiAnswers, answersPath);
    CompareAnswers(ansiAnswers, wideAnswers, "32-bit wide");
  }
  std::printf("%zu answers held to the 32-bit ANSI answers; %d failed checks\n", ansiAnswers.size(), gFailures);
  return gFailures == 0 ? 0 : 1;
}

// Under another code page the cases are not run at all, and the failed check alone makes the
// result 1.
int RunDoubleByteCases(const Context& context, unsigned codePage) {
  const unsigned have = GetACP();
  CHECK(have == codePage) << "the ANSI code page is " << have << ", not " << codePage
                          << ": the run needs a locale with it (LANG, LOCPATH)";
  if (have == codePage) {
    for (Form form : {Form::Ansi, Form::Wide}) {
      Context run = context;
      run.form = form;
      RunCases(run, CaseGroup::DoubleByte);
    }
  }
  std::printf("code page %u: %d failed checks\n", have, gFailures);
  return gFailures == 0 ? 0 : 1;
}

// "/tmp/a.dll" becomes "Z:\tmp\a.dll"; a path that does not start with a slash gets no drive, only
// its slashes turned.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// If the DLL cannot be loaded, the result has a null module and null exports, so callers must test
// the module before using it. A missing export is a failed check but does not stop the loop, so
// one load reports every mismatch.
Plugin LoadPlugin(const std::string& path, const char* const (&names)[5], Form form) {
  Plugin plugin;
  plugin.form = form;
  plugin.module = LoadLibraryA(path.c_str());
  CHECK(plugin.module != nullptr) << "cannot load " << path << " (error " << GetLastError() << ")";
  if (plugin.module == nullptr) return plugin;
  for (int ordinal = 1; ordinal <= 5; ++ordinal) {
    const std::string name = names[ordinal - 1];
    FARPROC byName = GetProcAddress(plugin.module, name.c_str());
    // Ordinals count from 1 and the arrays from 0, hence the ordinal - 1 in the indexes here and
    // in Plugin's operator[].
    FARPROC byOrdinal = GetProcAddress(plugin.module, MAKEINTRESOURCEA(ordinal));
    CHECK(byName != nullptr) << path << ": no export named " << name;
    CHECK(byName == byOrdinal) << path << ": " << name << " is not ordinal " << ordinal;
    plugin.ansi[ordinal - 1] = byName;
    plugin.wide[ordinal - 1] = GetProcAddress(plugin.module, (name + "W").c_str());
    CHECK(plugin.wide[ordinal - 1] != nullptr) << path << ": no export named " << name << "W";
    CHECK(plugin.wide[ordinal - 1] != byName) << path << ": " << name << "W is " << name;
  }
  CHECK(GetProcAddress(plugin.module, MAKEINTRESOURCEA(11)) == nullptr) << path << ": more than ten exports";
  return plugin;
}

void UnloadPlugin(Plugin& plugin) {
  if (plugin.module != nullptr) {
    CHECK(FreeLibrary(plugin.module)) << "FreeLibrary failed";
  }
  // Clears the export pointers, which point into the unloaded module, and makes a second call do
  // nothing.
  plugin = Plugin();
}

std::wstring Widen(const std::string& utf8) {
  // The first call only measures. The length -1 makes it count the terminator, so an empty string
  // gives 1 and 0 is left to mean failure, which the flag forces for malformed UTF-8.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
  CHECK(units > 0) << "not UTF-8: " << utf8;
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, &wide[0], units);
  wide.pop_back();  // the terminator counted by the call; the string keeps its own
  return wide;
}

// The narrow bytes are taken over unchanged, without conversion to the ANSI code page; the wide
// copy is filled only for the wide form.
HostString::HostString(Form form, const std::string& utf8) : form_(form), narrow_(utf8) {
  if (form == Form::Wide) wide_ = Widen(utf8);
}

std::string ToAnsiCodePage(const std::wstring& wide) {
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS stops Windows from quietly substituting a similar character, so that
  // `lossy` reports it. A lossy name fails the check, yet its converted text is still returned.
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
  CHECK(bytes > 0 && !lossy) << "a name the ANSI code page cannot spell";
  if (bytes <= 0) return std::string();
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &narrow[0], bytes, nullptr, nullptr);
  narrow.pop_back();  // the terminator counted by the call
  return narrow;
}

std::string Narrow(const std::vector<uint8_t>& text, Form form, size_t units) {
  const size_t width = form == Form::Wide ? 2 : 1;
  std::string out;
  // Stops at `units` or at the last whole unit in the buffer, whichever comes first, and does not
  // stop at a zero. Five bytes in the wide form hold two units; the odd byte is ignored.
  for (size_t i = 0; i < units && (i + 1) * width <= text.size(); ++i) {
    // Wide units are put together low byte first: 41 00 42 30 gives 0x0041 and 0x3042, so the
    // result is "A?".
    const uint32_t unit = width == 2 ? uint32_t{text[2 * i]} | uint32_t{text[2 * i + 1]} << 8 : text[i];
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

// Takes ownership: the handle is invalid afterwards, so the bytes are copied out before the free.
// Their number comes from LocalSize, which may exceed what the plug-in asked for.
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

int32_t __stdcall RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData) {
  ProgressLog* log = reinterpret_cast<ProgressLog*>(lData);
  log->denominator = nDenom;
  log->calls.push_back(nNum);
  // Compares the zero-based index of this call with stopAt: with 2, the third call returns 1 and
  // the others 0. The default -1 matches no call.
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

std::string ToString(const std::vector<int>& values) {
  std::string text = "{";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text + "}";
}

}  // namespace host

#ifndef _WIN64
namespace {

// The stack check must be able to fail: a cdecl callee leaves its argument on the stack.
extern "C" int32_t __cdecl CdeclIdentity(int32_t value) { return value; }
extern "C" int32_t __stdcall StdcallIdentity(int32_t value) { return value; }

HOST_CASE(StackCheckTellsTheConventionsApart) {
  (void)context;
  const uint32_t argument = 42;
  // Starts at a wrong value, so the first check below passes only if the thunk really writes the
  // delta.
  int32_t delta = 1;
  CHECK(host::CallStdcallChecked(reinterpret_cast<const void*>(&StdcallIdentity), &argument, 1, &delta) == 42);
  CHECK(delta == 0) << "stdcall callee: delta " << delta;
  CHECK(host::CallStdcallChecked(reinterpret_cast<const void*>(&CdeclIdentity), &argument, 1, &delta) == 42);
  // One 4-byte argument is still on the stack, so the pointer ends 4 below its starting place.
  CHECK(delta == -4) << "cdecl callee: delta " << delta;
}

}  // namespace
#endif

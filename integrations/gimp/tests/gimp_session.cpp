/*
 * Runs GIMP once for the whole test program and lets the tests look up what happened. Test files
 * register definers during static initialisation; before the first test, GimpRuns calls them to
 * fill a CaseList, writes its cases out as script-fu, and runs GIMP on them in a few parallel
 * processes. Their reports and logs are then gathered into one Session, which Seen, Exported and
 * GimpLog read. These lookups therefore mean something only once SetUp has finished, and a case
 * cannot be added from inside a test.
 */
#include "gimp_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace gimp_test {

namespace {

// A local static is built on first use, so DefineCases works from any source file's static
// initialiser, whichever runs first.
std::vector<void (*)(CaseList&)>& Definers() {
  static std::vector<void (*)(CaseList&)> definers;
  return definers;
}

// A script-fu string literal.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Session {
  std::string folder;
  std::string log;
  std::map<std::string, ImageSeen> images;
  std::map<std::string, bool> exports;  // case name + ' ' + file
};

// Filled by SetUp on its own thread once the runs are joined, so it needs no lock.
Session& TheSession() {
  static Session session;
  return session;
}

// Reads one record a line: a kind, the case name, then the kind's own values. Words are split at
// white space, so case names and exported paths must not contain any. A "pixels" line belongs to
// the latest "layer" line of the same case and has to follow it.
void ParseReport(const std::string& report, Session* session) {
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    ImageSeen& image = session->images[name];
    if (kind == "open") {
      std::string outcome;
      words >> outcome;
      image.opened = outcome == "ok";
      if (image.opened) {
        size_t layers = 0;
        words >> image.base_type >> image.width >> image.height >> layers;
      }
    } else if (kind == "colormap") {
      size_t count = 0;
      words >> count;
      image.colour_map.resize(count);
      for (Rgb& colour : image.colour_map) {
        for (uint8_t& channel : colour) {
          // Read through an int because extracting into a uint8_t would take one character: "65"
          // would give the code of '6', not 65.
          int value = 0;
          words >> value;
          channel = static_cast<uint8_t>(value);
        }
      }
    } else if (kind == "comment") {
      // A comment has spaces of its own, so the rest of the line is taken instead of one word.
      std::getline(words >> std::ws, image.comment);
      while (!image.comment.empty() && image.comment.back() == ' ') image.comment.pop_back();
    } else if (kind == "layer") {
      LayerSeen layer;
      words >> layer.name >> layer.width >> layer.height >> layer.x >> layer.y;
      image.layers.push_back(layer);
    } else if (kind == "pixels" && !image.layers.empty()) {
      LayerSeen& layer = image.layers.back();
      words >> layer.channels;
      int value = 0;
      while (words >> value) layer.pixels.push_back(static_cast<uint8_t>(value));
    } else if (kind == "export") {
      std::string file, outcome;
      words >> file >> outcome;
      // The file is the path as the report gives it; Exported looks it up by the full path from
      // ScratchFile.
      session->exports[name + " " + file] = outcome == "ok";
    }
  }
}

// One GIMP run of the cases `part` of `parts` in its own profile, its output into `*log`; the
// report's path.
std::string RunGimp(const CaseList& cases, unsigned part, unsigned parts, std::string* log) {
  // Every file of a run starts with this name, so runs side by side do not overwrite each other's
  // profile, script, report or log.
  const std::string name = cases.Path("gimp-" + std::to_string(part));
  const std::string profile = name + "-profile";
  mkdir(profile.c_str(), 0777);
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // GIMP starts.
  std::ofstream(profile + "/gimprc") << "(plug-in-path \"${gimp_plug_in_dir}/plug-ins:" KVR_GIMP_PLUGIN_FOLDER "\")\n";
  const std::string report = name + "-report.txt";
  std::ofstream(name + ".scm") << cases.Script(KVR_GIMP_HARNESS, report, part, parts);
  // -d and -f: no brushes, patterns or fonts to load, which the cases do not need. A plug-in
  // built with the sanitizers reports what it finds; the leaks of the libraries GIMP loads into
  // every plug-in at its start are none of ours.
  const std::string command = "GIMP2_DIRECTORY=" + profile + " ASAN_OPTIONS=detect_leaks=0 timeout 600 " +
                              KVR_GIMP_CONSOLE " -i -d -f -b '(load " + Quoted(name + ".scm") +
                              ")' -b '(gimp-quit 0)' > " + name + ".log 2>&1";
  // Blocks until GIMP ends or `timeout` stops it after 600 seconds. The result is a wait status,
  // not an exit code: on Linux, the 124 of a timeout shows as 124 × 256 = 31744.
  const int status = std::system(command.c_str());
  *log = ReadText(name + ".log");
  if (status != 0) *log += "\n(gimp-console ended with status " + std::to_string(status) + ")\n";
  return report;
}

// Declares every case, then runs them before the first test. A GIMP run is one process after
// another (GIMP, then the plug-in it starts, and back), so the cases are shared out among a few
// runs side by side.
class GimpRuns : public ::testing::Environment {
 public:
  void SetUp() override {
    Session& session = TheSession();
    session.folder = fixtures::ScratchPath("gimp");
    mkdir(session.folder.c_str(), 0777);
    CaseList cases(session.folder);
    for (auto define : Definers()) define(cases);

    // hardware_concurrency may return 0 when the number is unknown, which becomes one run; 16
    // becomes 4.
    const unsigned parts = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::string> logs(parts), reports(parts);
    std::vector<std::thread> runs;
    for (unsigned part = 0; part < parts; ++part) {
      // `part` is copied because the loop changes it while the threads run. Each thread writes
      // only its own elements of `reports` and `logs`, which are sized beforehand and read after
      // the joins.
      runs.emplace_back([&, part] { reports[part] = RunGimp(cases, part, parts, &logs[part]); });
    }
    for (std::thread& run : runs) run.join();
    for (unsigned part = 0; part < parts; ++part) {
      session.log += logs[part];
      ParseReport(ReadText(reports[part]), &session);
    }
  }
};

// GoogleTest takes ownership of the environment. The comma expression yields true, so that the
// registration can run as a static initialiser, before the tests start.
const bool kRegistered = (::testing::AddGlobalTestEnvironment(new GimpRuns), true);

}  // namespace

std::string CaseList::Write(const std::string& name, const fixtures::Bytes& bytes) const {
  const std::string path = Path(name);
  fixtures::WriteFileBytes(path, bytes);
  return path;
}

// Builds a lambda whose calls use `name` as a free variable, bound by the `let` that Open and New
// put around it. The closing #t gives it a body even without exports.
std::string CaseList::Exports(const std::vector<Export>& exports) const {
  std::string calls = "(lambda (image)";
  for (const Export& e : exports) {
    const std::string file = Quoted(Path(e.file));
    // by_name is tested before through_xcf, and neither call passes on the variant, dither or
    // pack.
    if (e.by_name) {
      calls += " (kvr-export-by-name name image " + file + ")";
    } else if (e.through_xcf) {
      calls += " (kvr-export-through-xcf name image " + file + ")";
    } else {
      calls += " (kvr-export name image " + file + " " + Quoted(e.variant) + " " + std::to_string(e.dither) + " " +
               std::to_string(e.pack) + ")";
    }
  }
  return calls + " #t)";
}

// `edit` is pasted in as script-fu source, not quoted, and runs with `image` bound; when empty, it
// leaves a lambda that just returns #t.
void CaseList::Open(const std::string& name, const std::string& path, const std::vector<Export>& exports,
                    const std::string& edit) {
  cases_.push_back("(let ((name " + Quoted(name) + ")) (kvr-open-case name " + Quoted(path) +
                   " (lambda (image) " + edit + " #t) " + Exports(exports) + "))");
}

void CaseList::New(const std::string& name, uint32_t width, uint32_t height, bool rgb,
                   const std::vector<Export>& exports) {
  cases_.push_back("(let ((name " + Quoted(name) + ")) (kvr-new-case name " + std::to_string(width) + " " +
                   std::to_string(height) + (rgb ? " RGB " : " GRAY ") + Exports(exports) + "))");
}

std::string CaseList::Script(const std::string& harness, const std::string& report, unsigned part,
                             unsigned parts) const {
  std::string script = "(load " + Quoted(harness) + ")\n(kvr-begin " + Quoted(report) + ")\n";
  // Deals the cases out in turn: with 4 parts, part 1 gets cases 1, 5, 9 and so on. Each case
  // lands in exactly one part, and in the order of declaration within it.
  for (size_t i = part; i < cases_.size(); i += parts) script += cases_[i] + "\n";
  return script + "(kvr-end)\n";
}

// Returns true so that a call can initialise a namespace-scope constant, which is how test files
// register.
bool DefineCases(void (*define)(CaseList& cases)) {
  Definers().push_back(define);
  return true;
}

// An unknown case fails the running test and gives an empty ImageSeen, so the caller still has a
// valid reference; check the number of layers before indexing them.
const ImageSeen& Seen(const std::string& name) {
  const auto& images = TheSession().images;
  const auto found = images.find(name);
  if (found == images.end()) {
    ADD_FAILURE() << "GIMP reported nothing of case " << name;
    static const ImageSeen nothing;
    return nothing;
  }
  return found->second;
}

// False also when the report has no such export, so a misspelt name looks like a refused one.
bool Exported(const std::string& name, const std::string& file) {
  const auto& exports = TheSession().exports;
  const auto found = exports.find(name + " " + ScratchFile(file));
  return found != exports.end() && found->second;
}

std::string ScratchFile(const std::string& file) { return TheSession().folder + "/" + file; }

const std::string& GimpLog() { return TheSession().log; }

}  // namespace gimp_test

namespace gimp_test {
namespace {

// Every batch ran to its end, and no plug-in call crashed or tripped a sanitizer: a crash on a
// bad file would otherwise pass for the error it must return.
TEST(Gimp, EveryRunEndedAndNothingCrashed) {
  const std::string& log = GimpLog();
  // Must match the text RunGimp appends to the log when a run ends with a status other than 0.
  EXPECT_EQ(log.find("(gimp-console ended with status"), std::string::npos) << log;
  EXPECT_EQ(log.find("batch command experienced an execution error"), std::string::npos) << log;
  for (const char* crash : {"crashed", "AddressSanitizer", "runtime error:"}) {
    EXPECT_EQ(log.find(crash), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace gimp_test

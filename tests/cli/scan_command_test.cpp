// `mailsift scan` as a user or a script runs it: files and folders into the
// two lists, the printed lists, the export and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "mailsift/version.h"
#include "support/http_test_server.h"
#include "support/process.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace mailsift {
namespace {

using test::readFile;
using test::runProcess;
using test::TempFolder;

test::ProcessResult scan(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"scan"};
  all.insert(all.end(), args.begin(), args.end());
  return runProcess(MAILSIFT_BINARY, all);
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The first file in `folder` whose name starts with `prefix`, as soon as it
// shows (looked for every millisecond for up to a minute); "" if none did.
std::string awaitFile(const std::filesystem::path& folder, std::string_view prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : namesIn(folder)) {
      if (name.starts_with(prefix)) return (folder / name).string();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return "";
}

TEST(ScanCommand, FilesFillBothListsWithoutDuplicates) {
  TempFolder folder;
  const std::string first = folder.write("first.txt", "Zed@Example.com amy@example.org zed@example.com x@y.test");
  const std::string second = folder.write("second.txt", "aa@bvz.de aa@b\xFCro.de amy@example.org q@w.local x@y.test");

  const auto found = scan({first, second});
  EXPECT_EQ(found.exitCode, 0);
  // Sorted, with umlauts sorting as their plain letters.
  EXPECT_EQ(found.out, "aa@b\xC3\xBCro.de\naa@bvz.de\namy@example.org\nzed@example.com\n");
  // The counters and the last file's duplicate count (amy, again in List1).
  EXPECT_EQ(found.err, "Found:4 Unknown:2 Duplicate 1\n");

  EXPECT_EQ(scan({"--list=unknown", first, second}).out, "x@y.test\nq@w.local\n");
  EXPECT_EQ(scan({"--list=both", first, second}).out,
            "aa@b\xC3\xBCro.de\naa@bvz.de\namy@example.org\nzed@example.com\n\nx@y.test\nq@w.local\n");
}

TEST(ScanCommand, ExtendedRulesAreAnOption) {
  TempFolder folder;
  const std::string file = folder.write("a.txt", "ab+c@example.com\nx [at] y-z.graphics.\n");
  EXPECT_EQ(scan({"--list=both", file}).out, "c@example.com\n\n");
  EXPECT_EQ(scan({"--list=both", "--rules=extended", file}).out, "ab+c@example.com\nx@y-z.graphics\n\n");
  const auto wrong = scan({"--rules=wide", file});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("'wide'"), std::string::npos) << wrong.err;
}

TEST(ScanCommand, ExportWritesList1WithTheTypedDelimiter) {
  TempFolder folder;
  const std::string input = folder.write("in.txt", "cc@example.com aa@example.com bb@example.com");
  const std::string target = folder.file("out.csv");

  const auto byDefault = scan({"--export=" + target, input});
  EXPECT_EQ(byDefault.exitCode, 0);
  EXPECT_EQ(byDefault.out, "");
  EXPECT_EQ(readFile(target), "aa@example.com;\r\nbb@example.com;\r\ncc@example.com");

  ASSERT_EQ(scan({"--export=" + target, "--delimiter=tb", input}).exitCode, 0);
  EXPECT_EQ(readFile(target), "aa@example.com\tbb@example.com\tcc@example.com");

  ASSERT_EQ(scan({"--export=" + target, "--delimiter= , ", input}).exitCode, 0);
  EXPECT_EQ(readFile(target), "aa@example.com , bb@example.com , cc@example.com");

  const auto blank = scan({"--export=" + target, "--delimiter=   ", input});
  EXPECT_EQ(blank.exitCode, 2);
  EXPECT_EQ(readFile(target), "aa@example.com , bb@example.com , cc@example.com")
      << "a blank delimiter exports nothing";

  EXPECT_EQ(scan({"--delimiter=tb", input}).exitCode, 2) << "a delimiter without an export is a mistake";
}

TEST(ScanCommand, AFailedExportSaysErrAndTheNumberAndKeepsTheOldFile) {
  TempFolder folder;
  const std::string input = folder.write("in.txt", "aa@example.com");
  const auto missingFolder = scan({"--export=" + folder.file("missing/out.csv"), input});
  EXPECT_EQ(missingFolder.exitCode, 1);
  const test::ExportErrorNumbers numbers = test::exportErrorNumbers();
  EXPECT_EQ(missingFolder.err.rfind("Err:" + std::to_string(numbers.missingFolder) + " ", 0), 0u) << missingFolder.err;
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));

  const auto intoFolder = scan({"--export=" + folder.path().string(), input});
  EXPECT_EQ(intoFolder.exitCode, 1);
  EXPECT_EQ(intoFolder.err.rfind("Err:" + std::to_string(numbers.isFolder) + " ", 0), 0u) << intoFolder.err;
}

TEST(ScanCommand, ABlankExportPathIsAMistakeAndWritesNothing) {
  TempFolder folder;
  const std::string input = folder.write("in.txt", "aa@example.com");
  for (const std::string blank : {"", " ", "  "}) {
    const auto result = scan({"--export=" + blank, input});  // relative: in this test's own folder
    EXPECT_EQ(result.exitCode, 2) << "'" << blank << "'";
    EXPECT_NE(result.err.find("blank"), std::string::npos) << result.err;
    if (!blank.empty() && std::filesystem::exists(blank)) {
      std::filesystem::remove(blank);
      ADD_FAILURE() << "wrote a file named '" << blank << "'";
    }
  }
}

TEST(ScanCommand, AnExportRefusesALinkThatAnotherUserPlanted) {
  if (const char* why = test::missing(test::Feature::Symlinks)) GTEST_SKIP() << why;
  if (!test::runningAsRoot()) GTEST_SKIP() << "only root can make a link that belongs to another user";
  TempFolder folder;
  const std::string input = folder.write("in.txt", "aa@example.com");
  const std::string victim = folder.write("victim.csv", "private");
  const std::filesystem::path shared = folder.path() / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const std::filesystem::path link = shared / "report.csv";
  std::filesystem::create_symlink(victim, link);
  ASSERT_TRUE(test::giveLinkToNobody(link.string()));

  const auto result = scan({"--export=" + link.string(), input});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("Err:13 ", 0), 0u) << result.err;  // EACCES
  EXPECT_NE(result.err.find("link"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(victim), "private");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// An export ended by a signal part way leaves the previous export and no
// temporary file; while it was written, only its owner could read it.
TEST(ScanCommand, AnInterruptedExportLeavesTheOldFileAndNoTemporaryOne) {
  if (const char* why = test::missing(test::Feature::Signals)) GTEST_SKIP() << why;
  TempFolder folder;
  std::string addresses;
  for (int i = 0; i < 1000; ++i) addresses += "a" + std::to_string(i) + "@example.com ";
  const std::string input = folder.write("in.txt", addresses);
  const std::string target = folder.write("out.csv", "old");
  std::filesystem::permissions(target, std::filesystem::perms(0644));
  // A long delimiter makes the export 120 MB, so its write takes a while.
  const std::string delimiter(120'000, 'x');
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    test::RunningProcess child =
        test::startProcess(MAILSIFT_BINARY, {"scan", "--export=" + target, "--delimiter=" + delimiter, input});
    const std::string temporary = awaitFile(folder.path(), ".out.csv.");
    ASSERT_FALSE(temporary.empty()) << "no temporary file showed";
    std::error_code gone;  // it may be renamed by now
    const auto permissions = std::filesystem::status(temporary, gone).permissions();
    if (!gone) {
      using std::filesystem::perms;
      EXPECT_EQ(permissions & (perms::group_all | perms::others_all), perms::none) << "others may read it";
    }
    child.signal(signal);
    const test::ProcessResult result = child.wait();
    ASSERT_EQ(result.exitCode, 128 + signal) << "the export ended before the signal came " << result.err;
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"in.txt", "out.csv"}));
    EXPECT_EQ(readFile(target), "old");
  }
}

TEST(ScanCommand, UnreadablePathsAreNamedAndTheRestIsScanned) {
  TempFolder folder;
  const std::string good = folder.write("good.txt", "ok@example.com");
  const std::string missing = folder.file("missing.txt");
  const auto result = scan({missing, good});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "ok@example.com\n");
  EXPECT_NE(result.err.find(missing + ": "), std::string::npos) << result.err;

  EXPECT_EQ(scan({}).exitCode, 2);
  EXPECT_EQ(scan({"--list=all", good}).exitCode, 2);
  EXPECT_EQ(scan({"--jobs=0", good}).exitCode, 2);
  EXPECT_EQ(scan({"--bogus", good}).exitCode, 2);
  EXPECT_EQ(scan({"--help"}).exitCode, 0);
}

TEST(ScanCommand, FolderScansTheWholeTreeAndReportsOnlyWhenAsked) {
  if (const char* why = test::missing(test::Feature::Symlinks)) GTEST_SKIP() << why;
  TempFolder folder;
  folder.write("tree/a.txt", "aa@example.com");
  folder.write("tree/.hidden/b.txt", "bb@example.com");
  folder.write("tree/c/d.txt", "dd@example.com aa@example.com");
  std::filesystem::create_directory_symlink(folder.file("tree"), folder.path() / "tree/c/back");
  const auto result = scan({"--list=both", folder.file("tree")});
  EXPECT_EQ(result.exitCode, 0) << "unreadable files in a folder are no error";
  EXPECT_EQ(result.out, "aa@example.com\nbb@example.com\ndd@example.com\n\n");
  EXPECT_EQ(result.err, "Found:3 Unknown:0 Duplicate 1\n");

  std::filesystem::create_symlink(folder.file("nowhere"), folder.path() / "tree/zz-dangling");
  const auto verbose = scan({"--verbose", folder.file("tree")});
  EXPECT_EQ(verbose.exitCode, 0);
  EXPECT_NE(verbose.err.find("1 of 4 files could not be read"), std::string::npos) << verbose.err;
  // The last file is the dangling link: nothing found, nothing removed.
  EXPECT_NE(verbose.err.find("Found:3 Unknown:0 Duplicate 0"), std::string::npos) << verbose.err;
}

TEST(ScanCommand, APartOfATreeLeftOutIsAnError) {
  if (const char* why = test::missing(test::Feature::PosixShell)) GTEST_SKIP() << why;
  // Forty folders deep, with fewer descriptors than the walk holds open.
  TempFolder folder;
  std::string deepest = "tree";
  for (int level = 0; level < 40; ++level) deepest += "/d";
  folder.write(deepest + "/a.txt", "aa@example.com");
  folder.write("tree/b.txt", "bb@example.com");
  const std::string command =
      "ulimit -n 20 && exec " + std::string(MAILSIFT_BINARY) + " scan --decode=none " + folder.file("tree");
  const auto limited = runProcess("/bin/sh", {"-c", command});
  EXPECT_EQ(limited.exitCode, 2);
  EXPECT_EQ(limited.out, "bb@example.com\n");
  EXPECT_NE(limited.err.find(folder.file("tree") + ": 1 folders could not be listed\n"), std::string::npos)
      << limited.err;
}

TEST(ScanCommand, ResultsDoNotDependOnTheNumberOfThreads) {
  TempFolder folder;
  std::mt19937 random(1234);
  const char* words[] = {"mail ",
                         "aa@example.com ",
                         "bb@example.org ",
                         "name at host.de ",
                         "(at) ",
                         "(dot) ",
                         "zz@unknown.test ",
                         "\r\n",
                         "ab@cd.ef.museum ",
                         "x@y "};
  for (int i = 0; i < 3000; ++i) {
    std::string content;
    for (int w = static_cast<int>(random() % 40); w > 0; --w) content += words[random() % std::size(words)];
    content += "u" + std::to_string(random() % 500) + "@example.com";
    folder.write("big/l" + std::to_string(i % 9) + "/m" + std::to_string(i % 4) + "/f" + std::to_string(i), content);
  }
  const auto one = scan({"--list=both", "--jobs=1", folder.file("big")});
  const auto eight = scan({"--list=both", "--jobs=8", folder.file("big")});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_GT(one.out.size(), 5000u);
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(one.err, eight.err);
}

TEST(ScanCommand, ShowsAProgressLineOnlyOnATerminal) {
  if (const char* why = test::missing(test::Feature::PosixShell)) GTEST_SKIP() << why;
  TempFolder folder;
  for (int i = 0; i < 20; ++i) folder.write("p/f" + std::to_string(i), "aa@example.com");
  // On a pipe (every other test): no progress, no terminal controls.
  EXPECT_EQ(scan({folder.file("p")}).err, "Found:1 Unknown:0 Duplicate 1\n");
  // On a terminal, made by script(1): the line is drawn, then cleared.
  const std::string command = std::string(MAILSIFT_BINARY) + " scan " + folder.file("p") + " >/dev/null";
  const auto onTerminal = runProcess("/usr/bin/script", {"-qefc", command, "/dev/null"});
  ASSERT_EQ(onTerminal.exitCode, 0) << onTerminal.err;
  EXPECT_NE(onTerminal.out.find(" files, "), std::string::npos) << onTerminal.out;
  const std::size_t cleared = onTerminal.out.rfind("\r\033[K");
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_EQ(onTerminal.out.substr(cleared + 4, 9), "Found:1 U") << "cleared before the summary";
}

TEST(ScanCommand, WebPagesAreDownloadedScannedAndLeaveNoFileBehind) {
  TempFolder folder;
  const std::string downloads = folder.file("downloads");
  std::filesystem::create_directories(downloads);
  test::setEnvironment("TEMP", downloads);  // the child's temporary folder
  test::HttpTestServer server;
  const std::string local = folder.write("local.txt", "zz@example.com");

  const auto page = scan({"--list=both", server.url("/moved"), local});
  EXPECT_EQ(page.exitCode, 0) << page.err;
  EXPECT_EQ(page.out, "anna.berg@example.com\noffice@firma.de\nzz@example.com\n\nsomeone@host.invalidtld.\n");
  EXPECT_TRUE(std::filesystem::is_empty(downloads));

  const auto missing = scan({server.url("/nothing-here"), local});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "zz@example.com\n") << "a failed download does not stop the scan";
  EXPECT_NE(missing.err.find(server.url("/nothing-here") + ": "), std::string::npos) << missing.err;
  EXPECT_TRUE(std::filesystem::is_empty(downloads));
  test::unsetEnvironment("TEMP");
}

TEST(ScanCommand, AnInterruptedDownloadLeavesNoFileBehind) {
  if (const char* why = test::missing(test::Feature::Signals)) GTEST_SKIP() << why;
  TempFolder folder;
  test::setEnvironment("TEMP", folder.path().string());  // the child's temporary folder
  test::HttpTestServer server;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    test::RunningProcess child = test::startProcess(MAILSIFT_BINARY, {"scan", server.url("/stall")});
    ASSERT_FALSE(awaitFile(folder.path(), "kelvaro.tmp").empty()) << "the download did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server stalls for far longer
    child.signal(signal);
    EXPECT_EQ(child.wait().exitCode, 128 + signal);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  test::unsetEnvironment("TEMP");
}

// A scan of one page beside a local file, with the child's temporary folder
// in `folder`; the download must leave nothing behind there.
class ScanPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(downloads);
    test::setEnvironment("TEMP", downloads);
  }
  void TearDown() override { test::unsetEnvironment("TEMP"); }

  TempFolder folder;
  const std::string downloads = folder.file("downloads");
  const std::string local = folder.write("local.txt", "zz@example.com");
  test::HttpTestServer server;
};

TEST_F(ScanPageTest, DownloadsStopAtTheLimitsOfTheOptions) {
  if (const char* why = test::missing(test::Feature::DownloadProgress)) GTEST_SKIP() << why;
  struct Case {
    std::vector<std::string> options;
    std::string route;
    std::string failure;  // part of the message, "" when the page is scanned
  };
  const std::vector<Case> cases = {
      {{"--max-download-size=1K"}, "/endless", "/endless: larger than the size limit of 1 KiB"},
      {{"--max-download-size=2m"}, "/gzip-bomb", "/gzip-bomb: larger than the size limit of 2 MiB"},
      {{"--max-download-size=150"}, "/page.html", "larger than the size limit of 150 bytes"},
      {{"--max-download-time=1"}, "/drip", "/drip: took longer than the time limit of 1 second"},
      {{"--max-download-size=1k", "--max-download-time=5"}, "/page.html", ""},
      {{"--max-download-size=1G"}, "/gzip", ""},
      {{"--max-download-size=0", "--max-download-time=0"}, "/page.html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route + " " + c.options.front());
    std::vector<std::string> args = c.options;
    args.push_back(server.url(c.route));
    args.push_back(local);
    const auto started = std::chrono::steady_clock::now();
    const auto result = scan(args);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    if (c.failure.empty()) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.out, "anna.berg@example.com\noffice@firma.de\nzz@example.com\n");
    } else {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.out, "zz@example.com\n") << "the rest is still scanned";
      EXPECT_NE(result.err.find(c.failure), std::string::npos) << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(downloads));
  }
}

TEST_F(ScanPageTest, BadLimitsAreRefused) {
  for (const std::string option :
       {"--max-download-size=", "--max-download-size=12X", "--max-download-size=-1", "--max-download-size=1.5M",
        "--max-download-size=18446744073709551616", "--max-download-size=17179869184G", "--max-download-size=K",
        "--max-download-time=", "--max-download-time=1.5", "--max-download-time=ten", "--max-download-time=-1"}) {
    SCOPED_TRACE(option);
    const auto result = scan({option, local});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(option.substr(0, option.find('=')) + " takes"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ScanPageTest, MessagesShowNoPasswordAndNoControlCharacters) {
  const std::string withPassword = "http://anna:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/nothing-here";
  const std::string oddName = folder.file("x\x1b[2J\ty.txt");
  const auto result = scan({withPassword, oddName, local});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "zz@example.com\n");
  EXPECT_NE(result.err.find("http://anna@127.0.0.1:"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("x\\x1b[2J\\ty.txt: "), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
}

TEST(ScanCommand, TheCommandLineReadsAsGrepsDoes) {
  TempFolder folder;
  const std::string file = folder.write("a.txt", "aa@example.com x@y.test");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  };
  const std::vector<Case> cases = {
      {{"-h"}, 0, "Usage: mailsift scan", ""},
      {{"-V", file}, 0, std::string("mailsift ") + MAILSIFT_VERSION + "\n", ""},
      {{"--list=BOTH", "--rules=Extended", "--encoding=Windows-1252", "--decode=NONE", file},
       0,
       "aa@example.com\n\nx@y.test\n",
       ""},
      {{"--list", "unknown", file}, 0, "x@y.test\n", ""},
      {{"--jbos=3", file},
       2,
       "",
       "mailsift: unknown option '--jbos'\nDid you mean '--jobs'?\nTry 'mailsift scan --help'."},
      {{"--verb", file}, 2, "", "unknown option '--verb'\nDid you mean '--verbose'?"},
      {{"-verbose", file}, 2, "", "unknown option '-v'\nDid you mean '--verbose'?"},
      {{"-qx", file}, 2, "", "unknown option '-x'\nTry"},
      {{file, "--jobs"}, 2, "", "option '--jobs' needs a value"},
      {{file, "-j"}, 2, "", "option '-j' needs a value"},
      {{"-j0", file}, 2, "", "--jobs takes a number from 1 to 1024, not '0'"},
      {{"--quiet=yes", file}, 2, "", "option '--quiet' takes no value"},
      {{"--format=lines", file}, 0, "aa@example.com\n", ""},
      {{"--format", "JSONL", "-q", file}, 0, "{\"type\":\"entry\",\"entry\":\"aa@example.com\",\"list\":\"found\"", ""},
      {{"--format=xml", file}, 2, "", "--format takes lines or jsonl, not 'xml'"},
      {{"--", "-h", file}, 2, "aa@example.com\n", "-h: "},
      {{"--", "--help"}, 2, "", "--help: "},
      {{"-q", "missing.txt", file}, 2, "aa@example.com\n", "missing.txt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = scan(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

TEST(ScanCommand, ShortAndSplitFormsGiveWhatTheLongFormsGive) {
  if (const char* why = test::missing(test::Feature::Symlinks)) GTEST_SKIP() << why;
  TempFolder folder;
  folder.write("tree/a.txt", "cc@example.com aa@example.com x@y.test ab+c@example.com");
  folder.write("tree/b/c.txt", "bb@example.org q@w.local aa@example.com");
  std::filesystem::create_symlink(folder.file("nowhere"), folder.path() / "tree/dangling");
  const std::string tree = folder.file("tree");

  const auto expected = scan({"--list=both", "--jobs=2", "--rules=extended", tree});
  ASSERT_EQ(expected.exitCode, 0);
  ASSERT_NE(expected.out.find("ab+c@example.com\n"), std::string::npos) << expected.out;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--list", "both", "--jobs", "2", "--rules", "extended", tree},
                                             {"-j2", tree, "--list=Both", "--rules", "EXTENDED"},
                                             {"--rules=extended", "-j", "2", "--list", "both", "--", tree}}) {
    const auto result = scan(args);
    EXPECT_TRUE(result.out == expected.out && result.err == expected.err) << ::testing::PrintToString(args);
  }

  // -0: the same records, each ended by a NUL; the lists parted by a lone one.
  const auto nul = scan({"-0", "--list=both", "--rules=extended", tree});
  std::string asLines = nul.out;
  std::replace(asLines.begin(), asLines.end(), '\0', '\n');
  EXPECT_EQ(asLines, expected.out);
  EXPECT_EQ(nul.out.find('\n'), std::string::npos);

  const auto quiet = scan({"-q0", "--verbose", "--list=both", "--rules=extended", tree});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, nul.out);
  EXPECT_EQ(quiet.err, "") << "no counters and no notes";
  EXPECT_NE(scan({"--verbose", tree}).err.find("could not be read"), std::string::npos) << "a note to suppress";

  scan({"--export=" + folder.file("long.csv"), "--delimiter=tb", tree});
  ASSERT_NE(readFile(folder.file("long.csv")), "");
  scan({"-o", folder.file("short.csv"), "--delimiter", "tb", tree});
  scan({"-o" + folder.file("joined.csv"), "--delimiter=tb", tree});
  scan({"--export", folder.file("split.csv"), "--delimiter=tb", tree});
  for (const char* name : {"short.csv", "joined.csv", "split.csv"}) {
    EXPECT_EQ(readFile(folder.file(name)), readFile(folder.file("long.csv"))) << name;
  }
}

TEST(ScanCommand, ADashIsStandardInputReadOnce) {
  if (const char* why = test::missing(test::Feature::PosixShell)) GTEST_SKIP() << why;
  TempFolder folder;
  const std::string file = folder.write("a.txt", "aa@example.com");
  const auto mixed = runProcess(MAILSIFT_BINARY, {"scan", "--list=both", "-", file, "-"}, "cd@stdin.de x@y.test");
  EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
  EXPECT_EQ(mixed.out, "aa@example.com\ncd@stdin.de\n\nx@y.test\n");

  // A large regular file as standard input is read in pieces at offsets, so
  // a second "-" could find it all again, every entry a duplicate.
  std::string many;
  for (int i = 0; many.size() < (std::size_t{20} << 20); ++i) many += "u" + std::to_string(i) + "@example.com\n";
  const std::string big = folder.write("big.txt", many);
  const auto twice =
      runProcess("/bin/bash", {"-c", "\"$0\" scan --jobs=2 --list=unknown - - <\"$1\"", MAILSIFT_BINARY, big});
  EXPECT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_EQ(twice.err.substr(twice.err.rfind(' ')), " 0\n") << "nothing removed after the second '-'";

  const auto closed = runProcess("/bin/bash", {"-c", "\"$0\" scan - <&-", MAILSIFT_BINARY});
  EXPECT_EQ(closed.exitCode, 2);
  EXPECT_NE(closed.err.find("standard input: "), std::string::npos) << closed.err;
}

}  // namespace
}  // namespace mailsift

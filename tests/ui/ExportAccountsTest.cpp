// tests/ui/ExportAccountsTest.cpp — Export Accounts: the file's exact bytes, where it goes, the
// editor it is opened with, the failure boxes in their order, and the account list read under
// the state's lock while a worker changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/FakeToolsView.h"
#include "support/ScratchDir.h"
#include "support/ToolsAccount.h"
#include "ui/ExportAccounts.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// One row of the export table: a label printed when the row fails, the accounts handed to
// ExportText and the exact string it must return.
struct CTextCase {
    const char* Name;
    std::vector<CAccount> Accounts;
    std::string Bytes;
};

// The expected strings fix the format: a header line, an empty line, then one line per account in
// list order, each ended by CR LF. Fields are joined by ", " with no quoting, so a comma or blank
// inside a password is written as it stands, and an empty field leaves nothing between its
// separators. With no accounts only the header and the empty line remain.
TEST(ExportText, ExactBytes) {
    const CServiceTable table = BuildServiceTable();
    const CTextCase cases[] = {
        {"no accounts", {}, "Account, Username, Password\r\n\r\n"},
        {"suffix of the chosen position", {ToolsAccount(4, "cam", 10, "bob", "pw")},
         "Account, Username, Password\r\n\r\ncam.cam.eyep.net, bob, pw\r\n"},
        {"custom suffix gives the host alone", {ToolsAccount(11, "mine.example.org", 0, "me@example.org", "s3cret")},
         "Account, Username, Password\r\n\r\nmine.example.org, me@example.org, s3cret\r\n"},
        {"a comma in a field is written unchanged", {ToolsAccount(1, "alice", 0, "alice", "a,b, c")},
         "Account, Username, Password\r\n\r\nalice.kestrel.net, alice, a,b, c\r\n"},
        {"list order, empty fields kept",
         {ToolsAccount(3, "z", 0, "zed", ""), ToolsAccount(5, "a", 1, "", "p")},
         "Account, Username, Password\r\n\r\nz.dyndns.org, zed, \r\na.dtdns.org, , p\r\n"},
        // The HTTPS-only rows: the full host name as the list shows it, the token as the password.
        {"duckdns: the name and its domain", {ToolsAccount(12, "home", 0, "home", "tok-en")},
         "Account, Username, Password\r\n\r\nhome.duckdns.org, home, tok-en\r\n"},
        {"namecheap: host in the domain", {ToolsAccount(19, "www", 0, "example.com", "pw"), ToolsAccount(19, "@", 0, "example.com", "pw")},
         "Account, Username, Password\r\n\r\nwww.example.com, example.com, pw\r\nexample.com, example.com, pw\r\n"},
    };
    // Each whole string is compared with EXPECT_EQ, so a single stray byte fails the row; the
    // streamed Name says which row it was.
    for (const CTextCase& c : cases) EXPECT_EQ(ExportText(table, c.Accounts), c.Bytes) << c.Name;
}

// Quotes are added only when the path holds a blank. The third case shows that a tab counts as a
// blank, not just a space.
TEST(ExportText, EditorParameterQuotesOnlyPathsWithBlanks) {
    EXPECT_EQ(EditorParameter("C:\\TEMP\\ulm1A2B.tmp"), "C:\\TEMP\\ulm1A2B.tmp");
    EXPECT_EQ(EditorParameter("C:\\Documents and Settings\\x\\ulm1.tmp"), "\"C:\\Documents and Settings\\x\\ulm1.tmp\"");
    EXPECT_EQ(EditorParameter("/tmp/a\tb"), "\"/tmp/a\tb\"");
}

// Each test gets a fresh scratch folder for the export's temporary folder, one account whose
// password holds ", ", and a fake view bound to the same state.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        State.ServiceTable = BuildServiceTable();
        State.Accounts = {ToolsAccount(11, "host.example.net", 0, "user", "pass, word")};
        // TempDirectory is a callable, so a test can replace it to steer where the file lands.
        // This lambda captures this, so it reads Dir each time it is called.
        Options.TempDirectory = [this] { return Dir.Path(); };
    }
    CScratchDir Dir;
    CEngineState State;
    // View takes State by construction, so it must be declared after State; members are
    // initialised in declaration order.
    CFakeToolsView View{State};
    CExportOptions Options;
};

TEST_F(ExportCommand, WritesANewFileWithThePrefixAndOpensItInTheEditor) {
    const std::string path = RunExportCommand(State, View, Options);
    ASSERT_FALSE(path.empty());
    // The first Path().size() + 3 characters must equal the folder followed by "ulm". So the file
    // lands directly in the given folder and its name starts with that prefix.
    EXPECT_EQ(path.compare(0, Dir.Path().size() + 3, Dir.Path() + "ulm"), 0) << path;
    EXPECT_EQ(ReadBytes(path), "Account, Username, Password\r\n\r\nhost.example.net, user, pass, word\r\n");
    // The fake records each view call as one string. Exactly one call is made, and the path goes
    // to notepad.exe unquoted because this path holds no blank.
    EXPECT_EQ(View.Calls, std::vector<std::string>{"open notepad.exe " + path});
    // No busy check and no DialogOpen: the export may run during a pass.
    EXPECT_EQ(View.DialogOpenDuring, std::vector<bool>{false});
#ifndef _WIN32
    // On POSIX the permission bits must be exactly 0600: only the owner can read and write the
    // file.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the passwords must not be readable by others";
#endif
    // A second export makes a second file; the first is kept.
    const std::string second = RunExportCommand(State, View, Options);
    // Each run must pick a new name. Both files stay in the folder, so the count is 2.
    EXPECT_NE(second, path);
    EXPECT_EQ(Dir.FileNames().size(), 2u);
}

// With Idle false a pass is running, yet the file is still written and opened and no box is shown.
// The last-response command answers the same state with a wait box instead.
TEST_F(ExportCommand, RunsDuringAPass) {
    State.Idle = false;
    const std::string path = RunExportCommand(State, View, Options);
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(View.Opened.size(), 1u);
    EXPECT_TRUE(View.Messages.empty());
}

TEST_F(ExportCommand, APathWithABlankReachesTheEditorQuoted) {
    const std::string folder = Dir.Sub("with blank", true);
    Options.TempDirectory = [folder] { return folder; };
    const std::string path = RunExportCommand(State, View, Options);
    // Opened splits the call into the program and its parameters. The parameter is the path in
    // double quotes, as EditorParameter does for paths with a blank.
    ASSERT_EQ(View.Opened.size(), 1u);
    EXPECT_EQ(View.Opened[0].File, "notepad.exe");
    EXPECT_EQ(View.Opened[0].Parameters, "\"" + path + "\"");
}

TEST_F(ExportCommand, TheEditorFailingGivesBothBoxesInOrderAndKeepsTheFile) {
    // Makes the fake's open call fail. The recorded calls then show the box naming the file first,
    // then the general export error, both as exclamations. The file stays on disk with its
    // contents.
    View.OpenAnswer = false;
    const std::string path = RunExportCommand(State, View, Options);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(View.Calls, (std::vector<std::string>{
                              "open notepad.exe " + path,
                              "message exclamation Unable to open " + path + ".",
                              "message exclamation There was an error while attempting to export accounts.",
                          }));
    EXPECT_FALSE(ReadBytes(path).empty());
}

TEST_F(ExportCommand, NoTemporaryFolderOrNoFileGivesTheErrorBoxOnly) {
    // Two ways the temporary folder can be unusable: an empty folder string, and a subfolder that
    // is named but, judging by the expectations, never created.
    const struct {
        const char* Name;
        std::function<std::string()> Folder;
    } cases[] = {
        {"the system has no temporary folder", [] { return std::string(); }},
        {"the folder does not exist", [this] { return Dir.Sub("missing/"); }},
    };
    for (const auto& c : cases) {
        // A fresh view per case keeps each run's Calls separate, while State and Options are
        // shared and TempDirectory is overwritten each time.
        CFakeToolsView view(State);
        Options.TempDirectory = c.Folder;
        // An empty returned path means failure. The only call is the general error box: no open
        // call and no box naming a file.
        EXPECT_EQ(RunExportCommand(State, view, Options), "") << c.Name;
        EXPECT_EQ(view.Calls, std::vector<std::string>{
                                  "message exclamation There was an error while attempting to export accounts."})
            << c.Name;
    }
    // Neither failure leaves a file behind in the scratch folder.
    EXPECT_TRUE(Dir.FileNames().empty());
}

// A worker replaces the account list (under the lock) while exports run; every file must hold one
// whole list, never a mix. The thread sanitizer run also sees any read outside the lock.
TEST_F(ExportCommand, ReadsTheAccountListUnderTheLockWhileAWorkerWritesIt) {
    // The two lists differ in length and content, so their exported texts differ. A file built
    // from a half-swapped list would match neither text.
    const std::vector<CAccount> listA = {ToolsAccount(1, "a1", 0, "u", "p"), ToolsAccount(1, "a2", 0, "u", "p")};
    const std::vector<CAccount> listB = {ToolsAccount(3, "b1", 0, "v", "q")};
    const std::string textA = ExportText(State.ServiceTable, listA);
    const std::string textB = ExportText(State.ServiceTable, listB);
    {
        // The list is seeded under the lock before the worker starts, so the first export already
        // sees listA.
        std::lock_guard<std::mutex> lock(State.Mutex);
        State.Accounts = listA;
    }
    // stop is atomic because the worker reads it in its loop condition while the main thread
    // writes it.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // Each pass takes the lock, swaps in the other list and releases it. i = 0 gives listB (0
        // % 2 is 0) and i = 1 gives listA, so the two alternate for as long as the exports run.
        for (int i = 0; !stop; ++i) {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts = (i % 2) ? listA : listB;
        }
    });
    // Twenty exports race the worker. Each file's bytes must equal textA or textB in full.
    for (int i = 0; i < 20; ++i) {
        const std::string path = RunExportCommand(State, View, Options);
        const std::string bytes = ReadBytes(path);
        EXPECT_TRUE(bytes == textA || bytes == textB) << bytes;
    }
    // Setting stop ends the worker after its current pass. The join must come before the locals
    // the lambda captured by reference go out of scope.
    stop = true;
    worker.join();
}

}  // namespace

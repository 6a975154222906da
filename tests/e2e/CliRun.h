#pragma once

#include <EncoderRecords.h>
#include <settings/Registry.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel::test {

// A private home for runs of the real program: its own HOME and XDG_CONFIG_HOME (this process uses the same
// settings store, to seed and inspect it), a folder the fake encoder records into, and a work folder.
class CliHome {
public:
    CliHome();

    const std::string& root() const { return dir_.path(); }
    std::string records() const { return root() + "/records"; }
    std::string work() const { return root() + "/work"; }

    void store(const std::string& name, const std::string& text);
    RegValue stored(const std::string& name);

    // This process's environment with the private folders in place of the user's; no display unless added.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

private:
    TempDir dir_;
};

struct Finished {
    bool ended = false; // false: still running at the deadline, and killed
    int status = -1;
    std::string errors; // what it wrote to stderr
    std::string output; // and to stdout
};

// The program under test, build/vantrel.
std::string ProgramPath();

// How a run is started: where its stderr goes, as a file manager or a script gives it (a file) or as a terminal
// does (a pseudo-terminal in raw mode, read back as written), and the folder it starts in (empty: this one).
struct RunSetting {
    bool stderrIsTerminal = false;
    std::string folder;
};

// Starts a command (the program and its arguments) with this environment, its stdin /dev/null and its stderr
// caught in the scratch folder or through a pseudo-terminal.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& scratch, const RunSetting& setting = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    // Whether the program has ended; never waits.
    bool ended();
    Finished wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    std::string errors();

    pid_t pid_ = -1;
    int status_ = -1; // once ended
    std::string errorsPath_;
    std::string outputPath_;
    int terminal_ = -1; // the pseudo-terminal's master side
};

// Runs the program with these arguments to its end.
Finished RunProgram(const std::vector<std::string>& arguments, const CliHome& home,
                    const std::vector<std::string>& extraEnvironment = {});

// Runs a helper command to its end and gives its stdout; status through the pointer when given.
std::string Capture(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    int* status = nullptr);

} // namespace vantrel::test

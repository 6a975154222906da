#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// The platform services the encoding logic reaches through; the real ones are in platform/, fakes in the tests.

struct FileFilter {
    std::string description; // "Program files (*.exe)"
    std::string pattern;     // "*.exe"
};

// What a file chosen as an encoder's program is, as far as starting it goes.
enum class ProgramFile {
    Runnable,    // an executable file, or a Windows program that Wine may run
    Missing,     // nothing at the path
    Folder,      // a folder
    NotRunnable, // neither executable nor a Windows program (a text file, a FIFO, a device)
    OwnProgram,  // vantrel, vantrel-console or one of their modules (core/OwnFiles.h): never an encoder
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Something that is not a folder exists at the path; an empty path names nothing.
    virtual bool exists(const std::string& path) const = 0;
    // A regular file (or a link to one) that this process may read; an empty path names none.
    virtual bool isReadableFile(const std::string& path) const = 0;
    // Both paths name one file: the same text, or the same file on disk.
    virtual bool sameFile(const std::string& a, const std::string& b) const = 0;
    // Never blocks: a FIFO or a device is judged by its type, not opened.
    virtual ProgramFile programFile(const std::string& path) const = 0;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Modal; gives the chosen file's full path, or the empty text when the user cancels.
    virtual std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                                   const std::string& fileName) = 0;
};

class SettingsReader {
public:
    virtual ~SettingsReader() = default;
    // The stored text, without the NUL the store keeps after it; none when nothing can be read there.
    virtual std::optional<std::string> read(const std::string& name) = 0;
    // The store's path once a read has given nothing because another program held the store locked past the wait;
    // empty while no read has failed that way.
    virtual std::string lockedStore() const { return {}; }
    // The store's path once a read has given nothing because what is there, or at its journal's path, is not a store
    // the program can use (another program's file, a link, a FIFO); empty while no read has failed that way.
    virtual std::string unusableStore() const { return {}; }
};

class SettingsWriter {
public:
    virtual ~SettingsWriter() = default;
    // Gives whether the value was stored.
    virtual bool writeText(const std::string& name, const std::string& text) = 0;
};

// One encoder to start: its argument vector, and what a window that shows the encoding calls it.
struct Launch {
    std::vector<std::string> argv;
    std::string encoderName; // "L3ENC" or "TOMPG"
    std::string outputPath;  // the file the encoder writes
};

struct LaunchResult {
    bool started = false;
    std::string error; // why the platform refused, when it did
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts launch.argv[0] with launch.argv, detached, and returns as soon as the system has taken or refused the
    // program; it never waits for the encoding.
    virtual LaunchResult start(const Launch& launch) = 0;
};

// Ends the program at once: the real one ends the process; tests record the call.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void end() = 0;
};

class Reporter {
public:
    virtual ~Reporter() = default;
    // One clear sentence for the user: a message box with a window up, stderr without.
    virtual void report(const std::string& message) = 0;
};

} // namespace vantrel

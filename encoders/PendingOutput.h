#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vantrel::encoders {

// The output while it is being written: a hidden temporary file in the output's folder (so the final rename stays
// on one file system and is atomic), renamed to the output's name only by commit(). Until then, an error, an
// exception or SIGINT/SIGTERM removes the temporary file, so the output's name never holds a half-written file.
// One at a time per process.
class PendingOutput {
public:
    // Throws Failure when nothing can be created beside `path`.
    explicit PendingOutput(const std::string& path);
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput();

    const std::string& temporaryPath() const { return temporary_; }

    void append(const unsigned char* data, std::size_t size);
    // Replaces the first bytes of what was appended (the tag frame LAME fills in once it knows the whole stream).
    void overwriteStart(const unsigned char* data, std::size_t size);
    // Gives the file the permissions a new file gets and moves it to the output's name.
    void commit();

private:
    [[noreturn]] void fail() const;

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

} // namespace vantrel::encoders

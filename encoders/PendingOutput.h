#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace vantrel::encoders {

// The output while it is being written: a hidden temporary file in the output's folder (so the final rename stays
// on one file system and is atomic), renamed to the output's name only by commit(). Until then, an error, an
// exception or SIGINT/SIGTERM/SIGHUP removes the temporary file, so the output's name never holds a half-written
// file. One at a time per process.
//
// An existing output must be a regular file, or a symbolic link to one: the file it names is replaced and keeps its
// mode, the link stays. Anything else there (a folder, a FIFO, a device, a link to one of them or to nothing) is
// refused before any file is made.
class PendingOutput {
public:
    // Throws Failure when the output cannot be replaced or nothing can be created beside it.
    explicit PendingOutput(const std::string& path);
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput();

    // Writes what stays in front of the stream (its ID3v2 tag), before anything is appended.
    void lead(const std::vector<unsigned char>& bytes);
    void append(const unsigned char* data, std::size_t size);
    // Replaces the first bytes appended after the lead (the tag frame LAME fills in once it knows the whole stream).
    void overwriteStart(const unsigned char* data, std::size_t size);
    // Gives the file the mode of the file it replaces, or the one a new file gets, and moves it to the output's name
    // in the folder it was made in, wherever that folder is now. Gives the path it has then: the one asked for, or,
    // when the folder has been moved meanwhile, the folder's new place.
    std::string commit();

private:
    // Checks what is at the output's name and gives the path of the file to replace or create there.
    std::string chooseLocation();
    void createTemporary(const std::string& folder);
    // Closes and removes the temporary file, if any.
    void discard() noexcept;
    [[noreturn]] void fail() const;
    // Where the file committed has gone.
    std::string whereWritten(const struct stat& written) const;

    std::string path_;      // as the caller named it, for messages
    std::string name_;      // the name the file gets in its folder, once any link at path_ is followed
    std::string temporary_; // the temporary file's name in the same folder
    int folder_ = -1;       // the folder both live in
    mode_t mode_ = 0;       // what the finished file gets
    std::FILE* file_ = nullptr;
    long streamStart_ = 0; // past the lead
};

} // namespace vantrel::encoders

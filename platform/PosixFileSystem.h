/*
 * Implements the FileSystem queries with direct POSIX calls and holds no state, so each answer
 * reflects the disk at that moment.
 */
#pragma once

#include <core/Services.h>

namespace vantrel {

class PosixFileSystem : public FileSystem {
public:
    bool exists(const std::string& path) const override;
    bool isReadableFile(const std::string& path) const override;
    bool sameFile(const std::string& a, const std::string& b) const override;
    ProgramFile programFile(const std::string& path) const override;
};

} // namespace vantrel

#pragma once

#include <string>

namespace vantrel {

// Both paths name one file: the same text, or the same file on disk (a hard or symbolic link to it included). What
// PosixFileSystem::sameFile answers, for the encoders too, which take nothing else of the platform services.
bool SameFile(const std::string& a, const std::string& b);

} // namespace vantrel

/*
 * Makes and removes a test's own folder.
 */
#include "TempDir.h"

#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace vantrel::test {

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so the string must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Takes the error, as a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace vantrel::test

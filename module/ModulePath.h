#pragma once

#include <string>

namespace vantrel {

// Where a module's path leads, and whether anyone but root and this user could change what is found there.
struct ModulePath {
    std::string real;      // the file the path names, every link resolved; empty when it cannot be examined
    std::string untrusted; // why others could change it ("the folder /x can be written by others (mode 0777)")
};

// Follows the path one component at a time. Whoever may write the module, a folder above it, or a folder that holds
// a link on the way (or a folder above that one) chooses what is loaded. A folder with the sticky bit (/tmp) lets
// others add files but not replace ours: a link in one counts when it belongs to root or to us.
ModulePath ExamineModulePath(const std::string& path);

} // namespace vantrel

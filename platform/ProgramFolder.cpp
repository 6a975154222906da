/*
 * Finds the running program's folder through the /proc/self/exe link and looks there for a bundled
 * encoder.
 */
#include "ProgramFolder.h"

#include "ChildProcess.h"

#include <core/Encoders.h>

#include <unistd.h>

namespace vantrel {

std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path without an error, so a completely filled buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return ".";
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

std::string BundledEncoder(EncoderKind kind) {
    const std::string path = ProgramFolder() + "/" + std::string(EncoderOf(kind).bundledName);
    return IsExecutableFile(path) ? path : std::string{};
}

} // namespace vantrel

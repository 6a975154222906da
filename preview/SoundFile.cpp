#include "SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path) {
    // Opening a FIFO for reading waits for a writer unless O_NONBLOCK is given; on a regular file the flag changes
    // nothing, so it can stay for the reads.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SoundFile>(new SoundFile(descriptor, file, info));
}

SoundFile::SoundFile(int descriptor, SNDFILE* file, const SF_INFO& info)
    : descriptor_(descriptor)
    , file_(file)
    , info_(info) {}

SoundFile::~SoundFile() {
    sf_close(file_);
    ::close(descriptor_);
}

std::size_t SoundFile::read(float* frames, std::size_t count) {
    const sf_count_t got = sf_readf_float(file_, frames, static_cast<sf_count_t>(count));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace vantrel

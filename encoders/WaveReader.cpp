#include "WaveReader.h"

#include "Failure.h"

namespace vantrel::encoders {

WaveReader::WaveReader(const std::string& path)
    : path_(path) {
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (file_ == nullptr) {
        throw Failure("cannot read " + path + ": " + sf_strerror(nullptr));
    }
}

WaveReader::~WaveReader() {
    sf_close(file_);
}

std::int64_t WaveReader::frames() const {
    return info_.frames == SF_COUNT_MAX ? 0 : info_.frames;
}

std::int64_t WaveReader::read(std::vector<int>& block, std::int64_t frames) {
    block.resize(static_cast<std::size_t>(frames * info_.channels));
    const sf_count_t got = sf_readf_int(file_, block.data(), frames);
    if (got < frames && sf_error(file_) != SF_ERR_NO_ERROR) {
        throw Failure("cannot read " + path_ + ": " + sf_strerror(file_));
    }
    return got;
}

} // namespace vantrel::encoders

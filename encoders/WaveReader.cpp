#include "WaveReader.h"

#include "Failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::encoders {

namespace {

// sf_readf_int's full scale: a 16-bit sample s arrives as s * 65536.
constexpr double IntFullScale = 2147483648.0;

int ScaledSample(double sample) {
    if (std::isnan(sample)) {
        return 0;
    }
    const double scaled = std::clamp(sample, -1.0, 1.0) * IntFullScale;
    return scaled >= INT_MAX ? INT_MAX : static_cast<int>(std::lrint(scaled));
}

// libsndfile logs the header's values (" Sample rate :   0", one line each) when they leave it unusable, and says
// only "SF_INFO struct incomplete". Gives the samplerate from that dump, or none when the log holds no dump.
std::optional<long long> LoggedSamplerate(const std::string& log) {
    const std::string field = "\n Sample rate :";
    const std::size_t at = log.rfind(field);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream value(log.substr(at + field.size()));
    long long number = 0;
    return value >> number ? std::optional<long long>(number) : std::nullopt;
}

// libsndfile's reason in a sentence; its own words are kept unless they speak of its internals.
std::string OpenFailure(const std::string& path) {
    std::array<char, 4096> log{};
    sf_command(nullptr, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    const auto samplerate = LoggedSamplerate(log.data());
    if (!samplerate) {
        return "cannot read " + path + ": " + sf_strerror(nullptr);
    }
    if (*samplerate < 1) {
        // The header holds an unsigned 32-bit rate, which libsndfile keeps as an int.
        return "cannot read " + path + ": its header gives a samplerate of " +
               std::to_string(static_cast<std::uint32_t>(*samplerate)) + " Hz";
    }
    return "cannot read " + path + ": its header is incomplete";
}

} // namespace

WaveReader::WaveReader(const std::string& path)
    : path_(path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        throw Failure("cannot read " + path + ": " + std::strerror(errno));
    }
    struct stat status {};
    const bool known = ::fstat(descriptor, &status) == 0;
    if (known && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw Failure("cannot read " + path + ": it is a folder");
    }
    // libsndfile closes the descriptor with the file, and on failure.
    file_ = sf_open_fd(descriptor, SFM_READ, &info_, SF_TRUE);
    if (file_ == nullptr) {
        throw Failure(OpenFailure(path));
    }
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    floating_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    rereadable_ = known && S_ISREG(status.st_mode) && info_.seekable != 0 && frames() > 0;
}

WaveReader::~WaveReader() {
    sf_close(file_);
}

std::int64_t WaveReader::frames() const {
    return info_.frames == SF_COUNT_MAX ? 0 : info_.frames;
}

void WaveReader::seek(std::int64_t frame) {
    if (sf_seek(file_, frame, SEEK_SET) != frame) {
        throw Failure("cannot read " + path_ + ": " + sf_strerror(file_));
    }
}

std::int64_t WaveReader::read(std::vector<int>& block, std::int64_t frames) {
    const auto count = static_cast<std::size_t>(frames * info_.channels);
    block.resize(count);
    sf_count_t got = 0;
    if (floating_) {
        samples_.resize(count);
        got = sf_readf_double(file_, samples_.data(), frames);
        std::transform(samples_.begin(), samples_.begin() + got * info_.channels, block.begin(), ScaledSample);
    } else {
        got = sf_readf_int(file_, block.data(), frames);
    }
    if (got < frames && sf_error(file_) != SF_ERR_NO_ERROR) {
        throw Failure("cannot read " + path_ + ": " + sf_strerror(file_));
    }
    return got;
}

} // namespace vantrel::encoders

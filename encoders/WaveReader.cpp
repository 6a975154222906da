#include "WaveReader.h"

#include "ContentWatch.h"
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
#include <string>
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

// Bytes of one sample of the formats libsndfile can read raw; none for the compressed ones.
std::optional<int> RawSampleBytes(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return std::nullopt;
    }
}

// The samples from the offset on, in the layout the info names; null when libsndfile refuses them.
SNDFILE* OpenRaw(int descriptor, SF_INFO& info, sf_count_t offset) {
    info.format = SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
    ::lseek(descriptor, 0, SEEK_SET);
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    // Setting the offset leaves the file where it was: the seek goes to the first sample.
    if (file != nullptr &&
        (sf_command(file, SFC_SET_RAW_START_OFFSET, &offset, sizeof offset) != 0 || sf_seek(file, 0, SEEK_SET) != 0)) {
        sf_close(file);
        return nullptr;
    }
    return file;
}

} // namespace

WaveReader::WaveReader(const std::string& path)
    : path_(path)
    , descriptor_(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)) {
    if (descriptor_ < 0) {
        throw Failure("cannot read " + path + ": " + std::strerror(errno));
    }
    const bool known = ::fstat(descriptor_, &opened_) == 0;
    if (known && S_ISREG(opened_.st_mode)) {
        watch_ = std::make_shared<ContentWatch>(descriptor_, opened_);
    }
    try {
        if (known && S_ISDIR(opened_.st_mode)) {
            throw Failure("cannot read " + path + ": it is a folder");
        }
        openSound();
    } catch (...) {
        sf_close(file_);
        ::close(descriptor_);
        throw;
    }
    regular_ = known && S_ISREG(opened_.st_mode) && info_.seekable != 0;
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    floating_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    rereadable_ = regular_ && frames_ > 0;
}

WaveReader::WaveReader(const WaveReader& origin, int descriptor)
    : path_(origin.path_)
    , descriptor_(descriptor)
    , opened_(origin.opened_)
    , watch_(origin.watch_)
    , frames_(origin.frames_)
    , promised_(origin.promised_)
    , rawOffset_(origin.rawOffset_)
    , bounded_(origin.bounded_)
    , regular_(origin.regular_)
    , floating_(origin.floating_)
    , rereadable_(origin.rereadable_) {
    if (rawOffset_) {
        info_ = origin.info_;
        file_ = OpenRaw(descriptor_, info_, *rawOffset_);
    } else {
        file_ = sf_open_fd(descriptor_, SFM_READ, &info_, SF_FALSE);
    }
    if (file_ == nullptr || info_.channels != origin.info_.channels || info_.samplerate != origin.info_.samplerate) {
        sf_close(file_);
        ::close(descriptor_);
        throw InputChanged(path_);
    }
}

WaveReader::~WaveReader() {
    sf_close(file_);
    ::close(descriptor_);
}

void WaveReader::openSound() {
    file_ = sf_open_fd(descriptor_, SFM_READ, &info_, SF_FALSE);
    if (file_ == nullptr) {
        throw Failure(OpenFailure(path_));
    }
    frames_ = info_.frames == SF_COUNT_MAX ? 0 : info_.frames;
    if (!S_ISREG(opened_.st_mode)) {
        return;
    }
    layout_ = ReadRiffLayout(descriptor_, static_cast<std::uint64_t>(opened_.st_size));
    const int container = info_.format & SF_FORMAT_TYPEMASK;
    if (layout_ && layout_->data && (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX)) {
        endAudio(*layout_);
    }
}

void WaveReader::endAudio(const RiffLayout& layout) {
    const auto width = RawSampleBytes(info_.format & SF_FORMAT_SUBMASK);
    if (!width || info_.channels < 1) {
        return;
    }
    const RiffChunk& data = layout.chunks[*layout.data];
    const auto frameBytes = static_cast<std::uint64_t>(*width * info_.channels);
    const auto there = static_cast<std::int64_t>(data.size / frameBytes);
    // All ones is what a writer that cannot go back to its header leaves there, meaning "to the end of the file".
    constexpr std::uint64_t ToTheEnd = 0xFFFFFFFF;
    const auto declaredFrames = static_cast<std::int64_t>(layout.declaredData / frameBytes);
    if (layout.declaredData == 0 && frames_ == 0) {
        promised_ = 0;
    } else if (layout.declaredData != ToTheEnd && declaredFrames > std::min(frames_, there)) {
        promised_ = declaredFrames;
    }
    if (frames_ != 0) {
        bounded_ = there < frames_;
        frames_ = std::min(frames_, there);
        return;
    }
    if (layout.declaredData != 0 || there == 0) {
        return;
    }
    sf_close(file_);
    const auto offset = static_cast<sf_count_t>(data.offset);
    file_ = OpenRaw(descriptor_, info_, offset);
    if (file_ == nullptr) {
        throw Failure(OpenFailure(path_));
    }
    rawOffset_ = offset;
    bounded_ = true;
    frames_ = there;
}

std::unique_ptr<WaveReader> WaveReader::reopen() const {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
    const int descriptor = ::open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        throw InputChanged(path_);
    }
    return std::unique_ptr<WaveReader>(new WaveReader(*this, descriptor));
}

void WaveReader::seek(std::int64_t frame) {
    if (sf_seek(file_, frame, SEEK_SET) != frame) {
        if (changed()) {
            throw InputChanged(path_);
        }
        throw Failure("cannot read " + path_ + ": " + sf_strerror(file_));
    }
    position_ = frame;
}

std::int64_t WaveReader::read(std::vector<int>& block, std::int64_t frames) {
    // Raw samples run to the end of the file, which may have grown since the length was taken, and libsndfile's to
    // where the header says, past the audio's end.
    if (bounded_) {
        frames = std::min(frames, frames_ - position_);
    }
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
    position_ += got;
    if (got < frames) {
        if (changed()) {
            throw InputChanged(path_);
        }
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            throw Failure("cannot read " + path_ + ": " + sf_strerror(file_));
        }
    }
    return got;
}

void WaveReader::checkUnchanged() const {
    if (changed()) {
        throw InputChanged(path_);
    }
}

bool WaveReader::changed() const {
    struct stat named {};
    if (::stat(path_.c_str(), &named) == 0 && (named.st_dev != opened_.st_dev || named.st_ino != opened_.st_ino)) {
        return true;
    }
    return watch_ && watch_->changed(descriptor_);
}

} // namespace vantrel::encoders

// vantrel-tompg IN OUT -BN: N is the bitrate in kbit/s for each channel; the input's samplerate is kept.
#include "Encode.h"
#include "Failure.h"

#include <string>

namespace {

using vantrel::encoders::EncodeJob;
using vantrel::encoders::ParseCount;
using vantrel::encoders::UsageFailure;

EncodeJob ParseArguments(std::span<char*> arguments) {
    const std::string option = arguments.size() == 3 ? arguments[2] : "";
    if (!option.starts_with("-B")) {
        throw UsageFailure("expected an input, an output and -B");
    }
    const auto kbit = ParseCount(option.substr(2));
    if (!kbit) {
        throw UsageFailure("-B takes kbit/s per channel, not \"" + option.substr(2) + "\"");
    }
    return {arguments[0], arguments[1], std::nullopt, static_cast<double>(*kbit), true};
}

} // namespace

int main(int argc, char** argv) {
    return vantrel::encoders::RunEncoder("vantrel-tompg", "IN OUT -BN", argc, argv, ParseArguments);
}

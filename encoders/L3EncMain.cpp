// vantrel-l3enc IN OUT -br BITS -sr RATE: BITS is the whole stream's bitrate in bit/s, RATE the output samplerate.
#include "Encode.h"
#include "Failure.h"

#include <string>

namespace {

using vantrel::encoders::EncodeJob;
using vantrel::encoders::ParseCount;
using vantrel::encoders::UsageFailure;

// The arguments start at IN, without the program's name. The order of the options is fixed, and
// the count is tested first so that no index runs past the end.
EncodeJob ParseArguments(std::span<char*> arguments) {
    if (arguments.size() != 6 || std::string(arguments[2]) != "-br" || std::string(arguments[4]) != "-sr") {
        throw UsageFailure("expected an input, an output, -br and -sr");
    }
    const auto bits = ParseCount(arguments[3]);
    if (!bits) {
        throw UsageFailure("-br takes a bitrate in bit/s, not \"" + std::string(arguments[3]) + "\"");
    }
    const auto rate = ParseCount(arguments[5]);
    if (!rate) {
        throw UsageFailure("-sr takes a samplerate in Hz, not \"" + std::string(arguments[5]) + "\"");
    }
    // The job takes the samplerate before the bitrate, the reverse of the command line. Dividing
    // as a double keeps fractions: 127500 bit/s becomes 127.5 kbit/s.
    return {arguments[0], arguments[1], static_cast<double>(*rate), static_cast<double>(*bits) / 1000, false};
}

} // namespace

int main(int argc, char** argv) {
    return vantrel::encoders::RunEncoder("vantrel-l3enc", "IN OUT -br BITS -sr RATE", argc, argv, ParseArguments);
}

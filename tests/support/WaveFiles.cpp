#include "WaveFiles.h"

namespace vantrel::test {

namespace {

// A chunk's header and body, and the pad byte that keeps the next chunk at an even offset.
std::string ChunkBytes(const RawChunk& chunk) {
    return chunk.id + LittleEndian(chunk.size.value_or(static_cast<std::uint32_t>(chunk.body.size())), 4) + chunk.body +
           std::string(chunk.body.size() % 2, '\0');
}

} // namespace

std::string LittleEndian(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        text += static_cast<char>(value >> (8 * i) & 0xFFU);
    }
    return text;
}

std::string RiffFile(const std::vector<RawChunk>& chunks, const std::string& form, std::optional<std::uint32_t> size) {
    std::string body = "WAVE";
    for (const RawChunk& chunk : chunks) {
        body += ChunkBytes(chunk);
    }
    const std::uint64_t declared = size.value_or(form == "RIFF" ? body.size() : 0xFFFFFFFF);
    return form + LittleEndian(declared, 4) + body;
}

RawChunk PcmFormat(int channels, std::uint32_t samplerate, int bits) {
    const auto frameBytes = static_cast<std::uint32_t>(channels * bits / 8);
    return {"fmt ",
            LittleEndian(1, 2) + LittleEndian(channels, 2) + LittleEndian(samplerate, 4) +
                LittleEndian(samplerate * frameBytes, 4) + LittleEndian(frameBytes, 2) + LittleEndian(bits, 2),
            std::nullopt};
}

std::string PcmWave(int channels, std::uint32_t samplerate, int bits, std::uint32_t frames, const std::string& audio) {
    const RawChunk format = PcmFormat(channels, samplerate, bits);
    const std::uint32_t audioBytes = frames * static_cast<std::uint32_t>(channels * bits / 8);
    // As its writer would have finished it: the RIFF size counts all the audio declared, not the bytes there are.
    const auto riffSize = static_cast<std::uint32_t>(4 + 8 + format.body.size() + 8 + audioBytes);
    return RiffFile({format, {"data", audio, audioBytes}}, "RIFF", riffSize);
}

RawChunk InfoList(const std::vector<RawChunk>& fields) {
    RawChunk list{"LIST", "INFO", std::nullopt};
    for (const RawChunk& field : fields) {
        list.body += ChunkBytes({field.id, field.body + '\0', field.size});
    }
    return list;
}

} // namespace vantrel::test

/*
 * Reads audio files into two float channels and writes stereo files, both through libsndfile.
 * Reading goes chunk by chunk until the library returns no more frames, then compares notes with
 * the header to tell how long the file claims to be. Writing picks container and encoding from the
 * file name, interleaves each block and has to end with close() if late errors are to be noticed.
 * Failures are thrown as HostError.
 */
#include "tools/host/audio_file.h"

#include "tools/host/host_error.h"
#include "tools/host/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace zel::host {

namespace {

// Counted in frames, so the read buffer holds this many samples for each channel of the file.
constexpr size_t kReadChunkFrames = 16384;

// Sub-formats tried in order for a container, best first.
constexpr std::array kPreferredEncodings{SF_FORMAT_FLOAT,  SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                                         SF_FORMAT_VORBIS, SF_FORMAT_OPUS,   SF_FORMAT_MPEG_LAYER_III};

// With a null file libsndfile reports the error of the last failed open, which has no handle to
// ask.
std::string sndfileError(SNDFILE* file) {
    return sf_strerror(file);
}

// Drops the dot and lowers the case: "Take.WAV" gives "wav", and a name without an extension gives
// an empty string.
std::string extensionOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    return lowerCase(extension);
}

// libsndfile's own table of containers knows each one's usual extension.
int containerFor(const std::string& extension) {
    // The loop below knows one extension per container, so this short form is mapped by hand.
    if (extension == "aif") {
        return SF_FORMAT_AIFF;
    }
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The field carries the table index into the call and comes back holding the container's
        // format code.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
        if (info.extension && extension == info.extension) {
            return info.format;
        }
    }
    return 0;
}

// Bytes per sample of the uncompressed encodings, whose data size tells the frame count; 0 for the rest.
int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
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
        return 0;
    }
}

// libsndfile shortens a WAV file's frame count to what the file holds; its chunk list still has the size
// that the header declares for the audio data.
std::optional<uint64_t> declaredWavFrames(SNDFILE* file, const SF_INFO& info) {
    // Writers that stream set the size to its largest value or leave it 0: it declares nothing then.
    constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    // A compressed encoding has no fixed sample size, so its frames cannot be worked out from a
    // byte count.
    const int sampleBytes = bytesPerSample(info.format);
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || sampleBytes == 0) {
        return std::nullopt;
    }
    SF_CHUNK_INFO wanted{};
    std::strncpy(wanted.id, "data", sizeof(wanted.id) - 1);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(file, &wanted);
    SF_CHUNK_INFO found{};
    if (!chunk || sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR || found.datalen == 0 ||
        found.datalen == kUnknownSize) {
        return std::nullopt;
    }
    // For 24-bit stereo a data size of 192000 bytes gives 192000 / (3 * 2) = 32000 frames. The
    // caller has already refused files with no channels, so the divisor is not 0.
    return found.datalen / (static_cast<uint64_t>(sampleBytes) * static_cast<uint64_t>(info.channels));
}

uint64_t nonFiniteCount(const std::vector<float>& samples) {
    return static_cast<uint64_t>(
        std::count_if(samples.begin(), samples.end(), [](float sample) { return !std::isfinite(sample); }));
}

} // namespace

StereoAudio readStereoFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        throw HostError("cannot read audio file " + path + ": " + sndfileError(nullptr));
    }
    // Closes the file on every way out, including the throws below.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(file, &sf_close);
    if (info.channels < 1 || info.samplerate < 1) {
        throw HostError("audio file " + path + " has no channels or no sample rate");
    }
    StereoAudio audio;
    audio.sampleRate = info.samplerate;
    audio.fileChannels = info.channels;
    const auto channels = static_cast<size_t>(info.channels);
    // The frame count only sizes the vectors up front; the loop decides how many frames are kept.
    if (info.frames > 0) {
        audio.left.reserve(static_cast<size_t>(info.frames));
        audio.right.reserve(static_cast<size_t>(info.frames));
    }
    std::vector<float> chunk(kReadChunkFrames * channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), static_cast<sf_count_t>(kReadChunkFrames));
        if (got <= 0) {
            break;
        }
        for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
            const float* frame = chunk.data() + i * channels;
            audio.left.push_back(frame[0]);
            audio.right.push_back(channels > 1 ? frame[1] : frame[0]);
        }
    }
    // The loop ends the same way at the end of the file and on a failure; only the error state
    // tells them apart.
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        throw HostError("error reading audio file " + path + ": " + sndfileError(file));
    }
    audio.declaredFrames = declaredWavFrames(file, info);
    // Without a usable data size from a WAV header, the count libsndfile gave on opening stands
    // in; if that is 0 too, nothing is declared.
    if (!audio.declaredFrames && info.frames > 0) {
        audio.declaredFrames = static_cast<uint64_t>(info.frames);
    }
    // In a mono file the right channel is a copy, so counting it would report each bad sample
    // twice.
    audio.nonFiniteSamples = nonFiniteCount(audio.left) + (channels > 1 ? nonFiniteCount(audio.right) : 0);
    return audio;
}

int outputFormatFor(const std::string& path) {
    const std::string extension = extensionOf(path);
    const int container = extension.empty() ? 0 : containerFor(extension);
    if (container == 0) {
        throw HostError("cannot tell the audio format of " + path +
                        " from its extension (try .wav or .flac)");
    }
    // The first encoding the container accepts wins: WAV takes float, while FLAC refuses it and
    // gets 24-bit.
    for (const int encoding : kPreferredEncodings) {
        SF_INFO info{};
        // The check needs some valid rate and channel count; the writer's real rate is not tested
        // here.
        info.samplerate = 48000;
        info.channels = 2;
        info.format = container | encoding;
        if (sf_format_check(&info)) {
            return info.format;
        }
    }
    throw HostError("libsndfile cannot write stereo " + extension + " files");
}

// The result is dropped because a destructor has nobody to report to; close() is the path that
// checks it.
void StereoFileWriter::FileCloser::operator()(SNDFILE* file) const {
    sf_close(file);
}

StereoFileWriter::StereoFileWriter(const std::string& path, double sampleRate) : path_(path) {
    SF_INFO info{};
    // Rounds to the nearest whole rate, so 44099.9996 becomes 44100 instead of being cut to 44099.
    info.samplerate = static_cast<int>(sampleRate + 0.5);
    info.channels = 2;
    // Throws for an unsuitable name before sf_open can create or empty a file.
    info.format = outputFormatFor(path);
    file_.reset(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file_) {
        throw HostError("cannot create audio file " + path + ": " + sndfileError(nullptr));
    }
    // Peaks above full scale are kept in float files and clipped, not wrapped, in integer ones.
    sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk carries a time stamp; without it the same audio always gives the same file.
    sf_command(file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

void StereoFileWriter::write(const float* left, const float* right, size_t frames) {
    // The buffer is kept between calls, so blocks no larger than earlier ones need no new
    // allocation.
    interleaved_.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    const auto wanted = static_cast<sf_count_t>(frames);
    // A short count is a failure, for example on a full disk. Zero frames write nothing and pass.
    if (sf_writef_float(file_.get(), interleaved_.data(), wanted) != wanted) {
        throw HostError("cannot write audio file " + path_ + ": " + sndfileError(file_.get()));
    }
}

// A second call does nothing, and no write() may follow, as the handle is gone.
void StereoFileWriter::close() {
    if (!file_) {
        return;
    }
    sf_write_sync(file_.get());
    // Ownership is released before closing, so the destructor cannot close the file again, even
    // after the throw.
    if (sf_close(file_.release()) != 0) {
        throw HostError("cannot finish audio file " + path_);
    }
}

} // namespace zel::host

#include "Prelude.h"

#include "media/WAV.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/io/ResourceStream.h"
#include "core/Log.h"

namespace {

const uint16_t TagPCM = 1;
const uint16_t TagFloat = 3;
const uint16_t TagExtensible = 0xFFFE;

struct WaveFormat {
    uint16_t Tag;
    uint16_t Channels;
    uint32_t SampleRate;
    uint16_t BitsPerSample;
};

// Finds the chunk with the given id from the stream's position on, leaving
// the stream at its data; false when the data ends first. Chunks are padded
// to even sizes.
bool FindChunk(Stream* stream, const char* id, uint32_t* size) {
    size_t length = stream->Length();
    while (stream->Position() + 8 <= length) {
        char chunkId[4];
        stream->ReadBytes(chunkId, 4);
        *size = stream->ReadUInt32();
        if (memcmp(chunkId, id, 4) == 0)
            return true;
        stream->Skip((int64_t)*size + (*size & 1));
    }
    return false;
}

bool ReadFormatChunk(Stream* stream, WaveFormat* format) {
    uint32_t size = 0;
    if (!FindChunk(stream, "fmt ", &size) || size < 16 || stream->Position() + size > stream->Length())
        return false;
    size_t start = stream->Position();
    format->Tag = stream->ReadUInt16();
    format->Channels = stream->ReadUInt16();
    format->SampleRate = stream->ReadUInt32();
    stream->ReadUInt32();  // byte rate
    stream->ReadUInt16();  // block align
    format->BitsPerSample = stream->ReadUInt16();
    // An extensible format names its real tag in the first two bytes of
    // its sub-format identifier.
    if (format->Tag == TagExtensible && size >= 26) {
        stream->Seek(start + 24);
        format->Tag = stream->ReadUInt16();
    }
    stream->Seek(start + size + (size & 1));
    return true;
}

// The format the mixer gets: 24-bit PCM is widened to 32 bits as it is
// read, since SDL converts no 24-bit samples; 0 for a format it cannot take.
SDL_AudioFormat SampleFormat(const WaveFormat& format) {
    uint16_t bits = format.BitsPerSample;
    if (format.Tag == TagPCM) {
        switch (bits) {
        case 8:
            return AUDIO_U8;
        case 16:
            return AUDIO_S16LSB;
        case 24:
        case 32:
            return AUDIO_S32LSB;
        default:
            return 0;
        }
    }
    if (format.Tag == TagFloat && bits == 32)
        return AUDIO_F32LSB;
    return 0;
}

// Widens 24-bit little-endian samples to 32 bits, the low byte zero.
void Widen24(const uint8_t* source, uint8_t* destination, size_t samples) {
    for (size_t i = 0; i < samples; i++) {
        destination[4 * i] = 0;
        memcpy(destination + 4 * i + 1, source + 3 * i, 3);
    }
}

SoundFormat* Refuse(ResourceStream* stream, const char* filename) {
    Log::Print(LOG_ERROR, "Invalid WAV file '%s'!", filename);
    stream->Close();
    return nullptr;
}

}  // namespace

SoundFormat* WAV::Load(const char* filename) {
    ResourceStream* stream = ResourceStream::New(filename);
    if (!stream) {
        Log::Print(LOG_ERROR, "Could not open file '%s'!", filename);
        return nullptr;
    }
    // A frame size of 0 (no channels, fewer than 8 bits) cannot be counted.
    WaveFormat format{};
    stream->Seek(12);
    if (stream->Length() < 12 || !ReadFormatChunk(stream, &format) || format.Channels == 0 || format.Channels > 255 ||
        format.SampleRate == 0 || format.SampleRate > INT32_MAX || format.BitsPerSample < 8 ||
        format.BitsPerSample > 255)
        return Refuse(stream, filename);
    SDL_AudioFormat sampleFormat = SampleFormat(format);
    if (!sampleFormat) {
        Log::Print(LOG_ERROR, "Unsupported WAV sample format (tag %u, %u bits) in '%s'!", format.Tag,
                   format.BitsPerSample, filename);
        stream->Close();
        return nullptr;
    }
    uint32_t dataSize = 0;
    if (!FindChunk(stream, "data", &dataSize))
        return Refuse(stream, filename);

    WAV* wav = new (std::nothrow) WAV();
    if (!wav) {
        stream->Close();
        return nullptr;
    }
    wav->SourceStream = stream;
    wav->InputFormat.freq = (int)format.SampleRate;
    wav->InputFormat.format = sampleFormat;
    wav->InputFormat.channels = (Uint8)format.Channels;
    wav->InputFormat.samples = 4096;
    wav->DataStart = stream->Position();
    // A data size past the end of the file (streamed writers leave one)
    // counts only the bytes that are there.
    size_t available = stream->Length() - wav->DataStart;
    size_t frameSize = (size_t)format.Channels * format.BitsPerSample / 8;
    wav->SourceFrameSize = (uint32_t)frameSize;
    wav->TotalSamples = (uint32_t)(std::min<size_t>(dataSize, available) / frameSize);
    wav->LoadFinish();
    return wav;
}

uint32_t WAV::LoadSamples(uint32_t count) {
    if (!SourceStream || !PrepareSampleBuffer("SoundData::SampleBuffer"))
        return 0;
    uint32_t loaded = (uint32_t)Samples.size();
    uint32_t wanted = std::min(count, TotalSamples - loaded);
    if (wanted == 0)
        return 0;
    size_t offset = (size_t)loaded * SampleSize;
    SourceStream->Seek((int64_t)(DataStart + (size_t)loaded * SourceFrameSize));
    uint32_t frames = SourceFrameSize == SampleSize ? ReadFrames(SampleBuffer + offset, wanted)
                                                    : ReadWidenedFrames(SampleBuffer + offset, wanted);
    for (uint32_t i = 0; i < frames; i++)
        Samples.push_back(SampleBuffer + offset + (size_t)i * SampleSize);
    return frames;
}

uint32_t WAV::ReadFrames(uint8_t* destination, uint32_t count) {
    return (uint32_t)(SourceStream->ReadBytes(destination, (size_t)count * SampleSize) / SampleSize);
}

uint32_t WAV::ReadWidenedFrames(uint8_t* destination, uint32_t count) {
    std::vector<uint8_t> source((size_t)count * SourceFrameSize);
    uint32_t frames = (uint32_t)(SourceStream->ReadBytes(source.data(), source.size()) / SourceFrameSize);
    Widen24(source.data(), destination, (size_t)frames * InputFormat.channels);
    return frames;
}

WAV::~WAV() {}

void WAV::Dispose() {
    SoundFormat::Dispose();
}

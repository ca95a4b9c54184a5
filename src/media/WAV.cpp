#include "Prelude.h"

#include "media/WAV.h"

#include <algorithm>
#include <cstring>
#include <new>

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

SDL_AudioFormat SampleFormat(const WaveFormat& format) {
    uint16_t bits = format.BitsPerSample;
    if (format.Tag == TagPCM)
        return bits == 8 ? AUDIO_U8 : (SDL_AudioFormat)(0x8000 | bits);
    if (format.Tag == TagFloat)
        return bits == 32 ? AUDIO_F32LSB : (SDL_AudioFormat)(0x8000 | bits);
    return bits;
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
    wav->InputFormat.format = SampleFormat(format);
    wav->InputFormat.channels = (Uint8)format.Channels;
    wav->InputFormat.samples = 4096;
    wav->DataStart = stream->Position();
    // A data size past the end of the file (streamed writers leave one)
    // counts only the bytes that are there.
    size_t available = stream->Length() - wav->DataStart;
    size_t frameSize = (size_t)format.Channels * format.BitsPerSample / 8;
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
    SourceStream->Seek((int64_t)(DataStart + offset));
    size_t read = SourceStream->ReadBytes(SampleBuffer + offset, (size_t)wanted * SampleSize);
    uint32_t frames = (uint32_t)(read / SampleSize);
    for (uint32_t i = 0; i < frames; i++)
        Samples.push_back(SampleBuffer + offset + (size_t)i * SampleSize);
    return frames;
}

WAV::~WAV() {}

void WAV::Dispose() {
    SoundFormat::Dispose();
}

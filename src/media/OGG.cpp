#include "Prelude.h"

#include "media/OGG.h"

#include <algorithm>
#include <cstdio>
#include <new>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "core/Log.h"
#include "core/Memory.h"
#include "core/ResourceStream.h"
#include "core/Stream.h"

namespace {

// stb_vorbis's error names by code; codes without a name are null.
const char* VorbisErrorName(int code) {
    static const char* const names[] = {
        nullptr, "VORBIS_need_more_data", "VORBIS_invalid_api_mixing", "VORBIS_outofmem",
        "VORBIS_feature_not_supported", "VORBIS_too_many_channels", "VORBIS_file_open_failure",
        "VORBIS_seek_without_length", nullptr, nullptr, "VORBIS_unexpected_eof", "VORBIS_seek_invalid",
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "VORBIS_invalid_setup",
        "VORBIS_invalid_stream", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        "VORBIS_missing_capture_pattern", "VORBIS_invalid_stream_structure_version",
        "VORBIS_continued_packet_flag_invalid", "VORBIS_incorrect_stream_serial_number",
        "VORBIS_invalid_first_page", "VORBIS_bad_packet_type", "VORBIS_cant_find_last_page",
        "VORBIS_seek_failed", "VORBIS_ogg_skeleton_not_supported"};
    if (code < 0 || code >= (int)(sizeof names / sizeof names[0]))
        return nullptr;
    return names[code];
}

}  // namespace

SoundFormat* OGG::Load(const char* filename) {
    ResourceStream* stream = ResourceStream::New(filename);
    if (!stream) {
        Log::Print(LOG_ERROR, "Could not open file '%s'!", filename);
        return nullptr;
    }
    OGG* ogg = new (std::nothrow) OGG();
    if (!ogg) {
        stream->Close();
        return nullptr;
    }
    size_t length = stream->Length();
    ogg->FileData = (uint8_t*)Memory::Malloc(length ? length : 1);
    if (!ogg->FileData || length > INT32_MAX) {
        stream->Close();
        ogg->Dispose();
        delete ogg;
        return nullptr;
    }
    stream->ReadBytes(ogg->FileData, length);
    stream->Close();

    int error = 0;
    ogg->VorbisHandle = stb_vorbis_open_memory(ogg->FileData, (int)length, &error, nullptr);
    if (!ogg->VorbisHandle) {
        Log::Print(LOG_ERROR, "Could not open Vorbis stream for %s!", filename);
        if (const char* name = VorbisErrorName(error))
            Log::Print(LOG_ERROR, "%s", name);
        ogg->Dispose();
        delete ogg;
        return nullptr;
    }
    stb_vorbis_info info = stb_vorbis_get_info(ogg->VorbisHandle);
    ogg->InputFormat.format = AUDIO_S16LSB;
    ogg->InputFormat.channels = (Uint8)info.channels;
    ogg->InputFormat.freq = (int)info.sample_rate;
    ogg->InputFormat.samples = 4096;
    ogg->TotalSamples = stb_vorbis_stream_length_in_samples(ogg->VorbisHandle);
    ogg->LoadFinish();
    return ogg;
}

uint32_t OGG::Decode(uint8_t* buffer, uint32_t count) {
    int channels = InputFormat.channels;
    uint32_t done = 0;
    while (done < count) {
        short* out = (short*)(buffer + (size_t)done * SampleSize);
        int got = stb_vorbis_get_samples_short_interleaved(VorbisHandle, channels, out,
                                                           (int)((count - done) * (uint32_t)channels));
        if (got <= 0)
            break;
        done += (uint32_t)got;
    }
    SampleIndex += done;
    return done;
}

int32_t OGG::GetSamples(uint8_t* buffer, uint32_t count, int32_t) {
    // Bounded by the frames left after the position, so a sound that was
    // decoded whole for the channels still streams for the music stack.
    if (!VorbisHandle || SampleIndex >= TotalSamples)
        return 0;
    return (int32_t)Decode(buffer, std::min(count, TotalSamples - SampleIndex));
}

uint32_t OGG::LoadSamples(uint32_t count) {
    if (!VorbisHandle || !PrepareSampleBuffer("SoundData::SampleBuffer"))
        return 0;
    return Decode(SampleBuffer, std::min(count, TotalSamples));
}

void OGG::LoadAllSamples() {
    if (!VorbisHandle || !PrepareSampleBuffer("SoundData::SampleBuffer") || Samples.size() >= TotalSamples)
        return;
    Samples.clear();
    uint32_t position = TellSample();
    SeekSample(0);
    uint32_t decoded = LoadSamples(TotalSamples);
    SeekSample(position);
    for (uint32_t i = 0; i < decoded; i++)
        Samples.push_back(SampleBuffer + (size_t)i * SampleSize);
}

void OGG::SeekSample(uint32_t frame) {
    if (VorbisHandle)
        stb_vorbis_seek(VorbisHandle, frame);
    SampleIndex = frame;
}

OGG::~OGG() {}

void OGG::Dispose() {
    Memory::Free(FileData);
    FileData = nullptr;
    if (VorbisHandle)
        stb_vorbis_close(VorbisHandle);
    VorbisHandle = nullptr;
    SoundFormat::Dispose();
}

// ---- stream callbacks ---------------------------------------------------------

size_t OGG::StaticRead(void* buffer, size_t size, size_t count, void* stream) {
    return ((Stream*)stream)->ReadBytes(buffer, size * count);
}

int OGG::StaticSeek(void* stream, int64_t offset, int origin) {
    Stream* source = (Stream*)stream;
    switch (origin) {
    case SEEK_SET:
        source->Seek(offset);
        return 0;
    case SEEK_CUR:
        source->Skip(offset);
        return 0;
    case SEEK_END:
        source->SeekEnd(offset);
        return 0;
    default:
        printf("OGG::StaticSeek: %d\n", origin);
        return -1;
    }
}

long OGG::StaticTell(void* stream) {
    return (long)((Stream*)stream)->Position();
}

int OGG::StaticCloseFree(void*) {
    return 0;
}

int OGG::StaticCloseNoFree(void*) {
    return 0;
}

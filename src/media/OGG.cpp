#include "Prelude.h"

#include "media/OGG.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "core/io/ResourceStream.h"
#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"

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

// ---- comment header check ----
// stb_vorbis trusts the length fields of the comment header: a length of
// 0xFFFFFFFF, or one that overflows its int arithmetic, makes it write
// outside the block it allocated. The header is the second packet of the
// stream, starting on the second page; its fields are checked here against
// the bytes the packet really has before stb_vorbis sees the file.

// Appends the packet that starts on the page at offset to packet, following
// it across pages; false when the pages are cut short.
bool GatherPacket(const uint8_t* data, size_t length, size_t offset, std::vector<uint8_t>* packet) {
    while (offset + 27 <= length && memcmp(data + offset, "OggS", 4) == 0) {
        size_t segments = data[offset + 26];
        size_t body = offset + 27 + segments;
        if (body > length)
            return false;
        for (size_t i = 0; i < segments; i++) {
            size_t size = data[offset + 27 + i];
            if (body + size > length)
                return false;
            packet->insert(packet->end(), data + body, data + body + size);
            body += size;
            if (size < 255)
                return true;
        }
        offset = body;
    }
    return false;
}

// The page after the first, or length when there is none.
size_t SecondPage(const uint8_t* data, size_t length) {
    if (length < 27 || memcmp(data, "OggS", 4) != 0)
        return length;
    size_t segments = data[26];
    size_t offset = 27 + segments;
    for (size_t i = 0; i < segments && 27 + i < length; i++)
        offset += data[27 + i];
    return offset < length ? offset : length;
}

uint32_t ReadLE32(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 | (uint32_t)bytes[at + 2] << 16 |
           (uint32_t)bytes[at + 3] << 24;
}

// True when every length in the comment header fits the packet. A stream
// without a recognisable first page is left for stb_vorbis to refuse.
bool CommentHeaderFits(const uint8_t* data, size_t length) {
    size_t second = SecondPage(data, length);
    if (second >= length)
        return true;
    std::vector<uint8_t> packet;
    if (!GatherPacket(data, length, second, &packet))
        return false;
    size_t at = 7;  // packet type and "vorbis"
    if (packet.size() < at + 4)
        return packet.empty() || packet[0] != 3;
    uint32_t vendor = ReadLE32(packet, at);
    at += 4;
    if (vendor > packet.size() - at || packet.size() - at - vendor < 4)
        return false;
    at += vendor;
    uint32_t comments = ReadLE32(packet, at);
    at += 4;
    if (comments > (packet.size() - at) / 4)
        return false;
    for (uint32_t i = 0; i < comments; i++) {
        uint32_t size = ReadLE32(packet, at);
        at += 4;
        if (size > packet.size() - at || (i + 1 < comments && packet.size() - at - size < 4))
            return false;
        at += size;
    }
    return true;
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

    int error = VORBIS_invalid_setup;
    if (!CommentHeaderFits(ogg->FileData, length) || !ogg->OpenVorbis(length, &error)) {
        Log::Print(LOG_ERROR, "Could not open Vorbis stream for %s!", filename);
        if (const char* name = VorbisErrorName(error))
            LoadingFile::Report(LOG_ERROR, "%s", name);
        ogg->Dispose();
        delete ogg;
        return nullptr;
    }
    stb_vorbis_info info = stb_vorbis_get_info(ogg->VorbisHandle);
    // A rate past the int of SDL's formats is as invalid as a WAV file's.
    if (info.sample_rate > INT32_MAX) {
        Log::Print(LOG_ERROR, "Could not open Vorbis stream for %s!", filename);
        ogg->Dispose();
        delete ogg;
        return nullptr;
    }
    ogg->InputFormat.format = AUDIO_S16LSB;
    ogg->InputFormat.channels = (Uint8)info.channels;
    ogg->InputFormat.freq = (int)info.sample_rate;
    ogg->InputFormat.samples = 4096;
    ogg->TotalSamples = stb_vorbis_stream_length_in_samples(ogg->VorbisHandle);
    ogg->LoadFinish();
    return ogg;
}

// stb_vorbis takes all its memory from one block of ours, so a damaged file
// can neither make it free memory it never allocated (its error paths free
// half-read comment lists) nor make it ask for gigabytes. A block too small
// for the stream's setup and decoding is retried twice as large.
bool OGG::OpenVorbis(size_t length, int* error) {
    const int largest = 32 << 20;
    for (int size = 256 << 10; size <= largest; size *= 2) {
        VorbisMemory = Memory::Malloc((size_t)size);
        if (!VorbisMemory)
            break;
        stb_vorbis_alloc arena = {(char*)VorbisMemory, size};
        VorbisHandle = stb_vorbis_open_memory(FileData, (int)length, error, &arena);
        if (VorbisHandle)
            return true;
        Memory::Free(VorbisMemory);
        VorbisMemory = nullptr;
        if (*error != VORBIS_outofmem)
            break;
    }
    return false;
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
    Memory::Free(VorbisMemory);
    VorbisMemory = nullptr;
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

// Reading and writing compiled script files.
//
// Containers come from packs, modpacks and folders that a player can change,
// so the reader trusts nothing: every length and count is checked against
// the bytes left, and every function is checked once before it can run
// (instructions inside the code, constant indices in range, jump targets on
// instruction starts, a final instruction that does not fall off the end).
#include "Prelude.h"

#include "script/Bytecode.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/hash/Murmur.h"
#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "script/Opcodes.h"
#include "script/Types.h"

// Read refuses any container whose first four bytes differ from these.
const uint8_t Bytecode::Magic[4] = {'Q', 'T', 'V', 'M'};
// Read refuses higher versions. The header layout depends on the version: version 0 stores a
// 32-bit arity, later ones a maximum and minimum arity byte, and versions above 2 add an
// instruction count.
const uint32_t Bytecode::LatestVersion = 3;
// Write puts these names at the head of the token list, before the token map's names.
std::vector<const char*> Bytecode::FunctionNames = {"<anonymous-fn>", "main"};

namespace {

// Bits of the header's flags byte.
enum {
    FLAG_DEBUG_INFO = 1,
    FLAG_SOURCE_FILENAME = 2,
};

// A cursor over the container that refuses to move past its end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, uint32_t size) : Data(data), Size(size) {}

    // Position never passes Size, because every advance is checked by Has first.
    uint32_t Left() const { return Size - Position; }
    // Comparing with Left rather than Position + count cannot wrap around for a huge count.
    bool Has(uint32_t count) const { return count <= Left(); }

    bool ReadU8(uint8_t* out) {
        if (!Has(1))
            return false;
        *out = Data[Position++];
        return true;
    }
    bool ReadU32(uint32_t* out) {
        if (!Has(4))
            return false;
        memcpy(out, Data + Position, 4);
        Position += 4;
        return true;
    }
    // A pointer to count bytes in the container, skipped over.
    const uint8_t* Take(uint32_t count) {
        if (!Has(count))
            return nullptr;
        const uint8_t* bytes = Data + Position;
        Position += count;
        return bytes;
    }
    // The bytes of a NUL-terminated string and its length; null when the
    // data ends before the NUL.
    const char* TakeString(uint32_t* length) {
        // The search is bounded by the bytes left, so a string missing its NUL is refused rather
        // than read past the end. The returned text points into the container and is not copied.
        const void* nul = memchr(Data + Position, 0, Left());
        if (!nul)
            return nullptr;
        const char* text = (const char*)(Data + Position);
        *length = (uint32_t)((const uint8_t*)nul - (Data + Position));
        Position += *length + 1;
        return text;
    }

private:
    const uint8_t* Data;
    uint32_t Size;
    uint32_t Position = 0;
};

// Little-endian, e.g. bytes 0x34 0x12 give 0x1234.
uint16_t ReadU16At(const uint8_t* bytes) {
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

// ---- function checks -----------------------------------------------------------

struct FunctionCheck {
    // Used only in messages.
    int Index;
    const uint8_t* Code;
    int32_t Length;
    uint32_t ConstantCount;
    // One flag per code byte marking where an instruction starts; filled by Walk and read by
    // JumpTarget, so Walk must run first.
    std::vector<bool> Starts;

    // Always false, so checks can end with return Fail(...).
    bool Fail(const char* what, int offset) const {
        LoadingFile::Report(LOG_ERROR, "Bytecode function %d: %s at offset %d!", Index, what, offset);
        return false;
    }

    bool JumpTarget(int offset, int64_t target) const {
        // A target must be inside the code and on an instruction start: a jump into the middle of
        // a three-byte instruction is refused.
        if (target < 0 || target >= Length || !Starts[(size_t)target])
            return Fail("jump target is not an instruction", offset);
        return true;
    }

    // Loops go back only through the jumps made for them, where the
    // interpreter looks for interrupts; the others only go forward.
    bool Forward(int offset, int16_t jump) const {
        // A zero jump is allowed here and lands on the next instruction.
        if (jump < 0)
            return Fail("forward jump goes backward", offset);
        return true;
    }
    bool Backward(int offset, int16_t jump) const {
        // Zero is refused as well, so a backward jump always moves back at least one byte.
        if (jump <= 0)
            return Fail("backward jump goes forward", offset);
        return true;
    }

    bool ConstantIndex(int offset, uint32_t index) const {
        if (index >= ConstantCount)
            return Fail("constant index out of range", offset);
        return true;
    }

    // Walks the instructions once: each must be a known opcode lying wholly
    // inside the code. Counts them and marks where each starts.
    bool Walk(int32_t* count) {
        Starts.assign((size_t)Length, false);
        *count = 0;
        for (int offset = 0; offset < Length;) {
            // The opcode is checked before its size is asked for.
            if (Code[offset] >= OPCODE_COUNT)
                return Fail("unknown opcode", offset);
            // Given only the bytes left, the size is negative when the instruction would run past
            // the end.
            int size = GetInstructionSizeBounded(Code + offset, Length - offset);
            if (size < 0)
                return Fail("instruction runs past the end of the code", offset);
            Starts[(size_t)offset] = true;
            offset += size;
            (*count)++;
        }
        return true;
    }

    bool Operands(int offset) const;
    bool Finish() const;
};

bool FunctionCheck::Operands(int offset) const {
    const uint8_t* op = Code + offset;
    // Runs only after Walk succeeded, so the unbounded size is known to stay inside the code.
    int end = offset + GetInstructionSize(op);
    switch (op[0]) {
    case OP_CONSTANT:
    case OP_IMPORT:
    case OP_IMPORT_MODULE: {
        uint32_t index;
        // The constant index is four bytes copied in host byte order.
        memcpy(&index, op + 1, 4);
        return ConstantIndex(offset, index);
    }
    case OP_JUMP:
    case OP_JUMP_IF_FALSE:
        // The offset counts from the end of the jump instruction, e.g. an OP_JUMP at 4 of size 3
        // ends at 7, and an operand of 5 targets 12.
        return Forward(offset, (int16_t)ReadU16At(op + 1)) && JumpTarget(offset, end + (int16_t)ReadU16At(op + 1));
    case OP_JUMP_BACK:
        // Counted back from the instruction's end, e.g. a three-byte OP_JUMP_BACK at 10 ends at
        // 13, and an operand of 13 targets 0.
        return Backward(offset, (int16_t)ReadU16At(op + 1)) && JumpTarget(offset, end - (int16_t)ReadU16At(op + 1));
    case OP_WITH: {
        uint8_t mode = op[1];
        // In WITH_MODE_START_SLOT mode the jump operand sits one byte further along; modes other
        // than the start and step ones carry no jump to check.
        int16_t jump = (int16_t)ReadU16At(op + (mode == WITH_MODE_START_SLOT ? 3 : 2));
        if (mode == WITH_MODE_START || mode == WITH_MODE_START_SLOT)
            return Forward(offset, jump) && JumpTarget(offset, end + jump);
        if (mode == WITH_MODE_STEP)
            return Backward(offset, jump) && JumpTarget(offset, end - jump);
        return true;
    }
    case OP_SWITCH_TABLE: {
        int count = ReadU16At(op + 1);
        // Entry targets count from three bytes past the instruction's end, e.g. with end 20 an
        // entry offset of 4 targets 27.
        int base = end + 3;
        for (int i = 0; i < count; i++) {
            // Each entry is three bytes: a one-byte constant index or SWITCH_TABLE_DEFAULT, then a
            // 16-bit offset.
            const uint8_t* entry = op + 3 + 3 * i;
            if (entry[0] != SWITCH_TABLE_DEFAULT && !ConstantIndex(offset, entry[0]))
                return false;
            if (!JumpTarget(offset, base + ReadU16At(entry + 1)))
                return false;
        }
        return true;
    }
    case OP_SWITCH: {
        int count = ReadU16At(op + 3);
        // The 16-bit operand at op+1 plus offset + 6 gives the base that case offsets count from.
        int base = offset + 5 + ReadU16At(op + 1) + 1;
        const uint8_t* entry = op + 5;
        for (int i = 0; i < count; i++) {
            uint8_t kind = entry[0];
            if (kind <= SWITCH_CASE_DEFAULT && !JumpTarget(offset, base + ReadU16At(entry + 1)))
                return false;
            if (kind == SWITCH_CASE_CONSTANT && !ConstantIndex(offset, entry[3]))
                return false;
            // Entries vary in length: three bytes, plus four for SWITCH_CASE_GLOBAL and one for
            // kinds below it. Kinds up to SWITCH_CASE_DEFAULT carry a jump offset, and a constant
            // case carries its index in the fourth byte.
            entry += 3 + (kind == SWITCH_CASE_GLOBAL ? 4 : kind < SWITCH_CASE_GLOBAL ? 1 : 0);
        }
        return true;
    }
    default:
        return true;
    }
}

// The last instruction must leave the function or jump: running past the
// end of the code would read past the handler table.
bool FunctionCheck::Finish() const {
    int last = -1;
    // Walks the instructions again to find where the last one starts; Walk has already proved
    // every size.
    for (int offset = 0; offset < Length; offset += GetInstructionSize(Code + offset))
        last = offset;
    uint8_t op = Code[last];
    if (op != OP_RETURN && op != OP_JUMP && op != OP_JUMP_BACK)
        return Fail("code does not end with a return", last);
    return true;
}

bool CheckFunction(ObjFunction* function, int index) {
    FunctionCheck check;
    check.Index = index;
    check.Code = function->Chunk.Code;
    check.Length = function->Chunk.Count;
    check.ConstantCount = (uint32_t)function->Chunk.Constants->size();
    // Refused first: with no code, Finish would find no last instruction and read Code[-1].
    if (check.Length <= 0)
        return check.Fail("empty code", 0);

    int32_t count;
    if (!check.Walk(&count))
        return false;
    // A count of zero means the header had none (versions up to 2), so only a given count is
    // compared.
    if (function->Chunk.OpcodeCount != 0 && function->Chunk.OpcodeCount != count)
        return check.Fail("instruction count does not match the code", 0);
    // Operands runs after Walk for all instructions, so a forward jump can be checked against
    // starts that lie later in the code.
    for (int offset = 0; offset < check.Length; offset += GetInstructionSize(check.Code + offset)) {
        if (!check.Operands(offset))
            return false;
    }
    return check.Finish();
}

// ---- reading -----------------------------------------------------------------------

bool Truncated(const char* what) {
    // Logs and returns false, so readers can end with return Truncated(...).
    LoadingFile::Report(LOG_ERROR, "Bytecode ends inside %s!", what);
    return false;
}

bool ReadConstant(ByteReader& reader, ObjFunction* function, int index) {
    uint8_t type;
    if (!reader.ReadU8(&type))
        return Truncated("a constant");
    switch (type) {
    case VAL_INTEGER:
    case VAL_DECIMAL: {
        uint32_t bits;
        // Integers and decimals share the same four raw bytes; the type byte alone decides how
        // they are taken.
        if (!reader.ReadU32(&bits))
            return Truncated("a constant");
        float decimal;
        memcpy(&decimal, &bits, 4);
        function->Chunk.AddConstant(type == VAL_INTEGER ? IntegerVal((int32_t)bits) : DecimalVal(decimal));
        return true;
    }
    case VAL_OBJECT: {
        uint32_t length;
        // The string is NUL-terminated in the container; its bytes and the NUL are copied into
        // tracked memory before the script string is made.
        const char* text = reader.TakeString(&length);
        if (!text)
            return Truncated("a string constant");
        char* chars = (char*)Memory::TrackedMalloc("char", (size_t)length + 1);
        memcpy(chars, text, (size_t)length + 1);
        function->Chunk.AddConstant(ObjectVal(TakeString(chars, length)));
        return true;
    }
    default:
        // An unknown type stops the whole read, since the size of its payload cannot be known.
        LoadingFile::Report(LOG_ERROR, "Bytecode function %d: unknown constant type %d!", index, type);
        return false;
    }
}

bool ReadFunction(ByteReader& reader, uint8_t version, bool debugInfo, int index, ObjFunction** out) {
    uint32_t length, arity = 0, instructionCount = 0, nameHash;
    uint8_t maxArity = 0, minArity = 0;
    if (!reader.ReadU32(&length))
        return Truncated("a function header");
    // Header layouts: version 0 is length, arity and name hash (12 bytes); version 3 is length,
    // max and min arity, instruction count and name hash (14 bytes).
    bool ok = version == 0 ? reader.ReadU32(&arity) : reader.ReadU8(&maxArity) && reader.ReadU8(&minArity);
    if (ok && version > 2)
        ok = reader.ReadU32(&instructionCount);
    if (!ok || !reader.ReadU32(&nameHash))
        return Truncated("a function header");
    // Length and instruction count go into 32-bit signed fields, and a version-0 arity must fit
    // the byte that later versions use.
    if (length > INT32_MAX || (version == 0 && arity > 255) || instructionCount > INT32_MAX) {
        LoadingFile::Report(LOG_ERROR, "Bytecode function %d: header out of range!", index);
        return false;
    }

    ObjFunction* function = NewFunction();
    *out = function;
    function->Arity = version == 0 ? (int32_t)arity : maxArity;
    function->MinArity = version == 0 ? (int32_t)arity : minArity;
    function->NameHash = nameHash;
    function->Chunk.OpcodeCount = (int32_t)instructionCount;

    // The code is not copied: it points into the container's bytes and the chunk is marked as not
    // owning them, so the container must outlive the function.
    const uint8_t* code = reader.Take(length);
    if (!code)
        return Truncated("function code");
    function->Chunk.Code = (uint8_t*)code;
    function->Chunk.Count = (int32_t)length;
    function->Chunk.Capacity = (int32_t)length;
    function->Chunk.OwnsMemory = false;
    if (debugInfo) {
        // Four bytes per code byte; the limit keeps length * 4 from wrapping, e.g. 0x40000001
        // would become 4.
        const uint8_t* lines = length <= UINT32_MAX / 4 ? reader.Take(length * 4) : nullptr;
        if (!lines)
            return Truncated("function line words");
        function->Chunk.Lines = (int32_t*)lines;
    }

    uint32_t constantCount;
    if (!reader.ReadU32(&constantCount))
        return Truncated("a constant count");
    // Every constant takes at least one byte.
    if (constantCount > reader.Left())
        return Truncated("the constants");
    function->Chunk.Constants->reserve(constantCount);
    for (uint32_t i = 0; i < constantCount; i++) {
        if (!ReadConstant(reader, function, index))
            return false;
    }
    // Checked after the constants are read, so constant indices are tested against the final
    // count.
    return CheckFunction(function, index);
}

bool ReadTokens(ByteReader& reader, HashMap<char*>* tokens) {
    uint32_t count;
    if (!reader.ReadU32(&count))
        return Truncated("the token list");
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length;
        const char* text = reader.TakeString(&length);
        if (!text)
            return Truncated("the token list");
        // Without a map the strings are still stepped over so that the cursor reaches whatever
        // follows the list.
        if (!tokens)
            continue;
        uint32_t hash = Murmur::EncryptData(text, length);
        // The first string with a given hash is kept; later ones with the same hash are skipped.
        if (!tokens->Exists(hash))
            tokens->Put(hash, (char*)memcpy(Memory::Malloc((size_t)length + 1), text, (size_t)length + 1));
    }
    return true;
}

}  // namespace

// ---- Bytecode ----------------------------------------------------------------------------

Bytecode::Bytecode() : Version((uint8_t)LatestVersion), HasDebugInfo(false), SourceFilename(nullptr) {}

Bytecode::~Bytecode() {
    // The copy that Read makes from the container.
    Memory::Free(SourceFilename);
}

bool Bytecode::Read(BytecodeContainer bytecode, HashMap<char*>* tokens) {
    // A missing container is refused without a log message.
    if (!bytecode.Data)
        return false;
    ByteReader reader(bytecode.Data, bytecode.Size);

    const uint8_t* magic = reader.Take(4);
    if (!magic || memcmp(magic, Magic, 4) != 0) {
        LoadingFile::Report(LOG_ERROR, "Incorrect magic!");
        return false;
    }
    uint8_t flags;
    if (!reader.ReadU8(&Version))
        return Truncated("the header");
    if (Version > LatestVersion) {
        LoadingFile::Report(LOG_ERROR, "Unsupported bytecode version 0x%02X!", Version);
        return false;
    }
    uint32_t count;
    // The two bytes after the flags are skipped; Write always writes them as zero.
    if (!reader.ReadU8(&flags) || !reader.Take(2) || !reader.ReadU32(&count))
        return Truncated("the header");
    HasDebugInfo = (flags & FLAG_DEBUG_INFO) != 0;
    // Taken as signed, so zero and counts of 2^31 and above are both refused, also without a log
    // message.
    if ((int32_t)count <= 0)
        return false;

    for (uint32_t i = 0; i < count; i++) {
        ObjFunction* function = nullptr;
        bool ok = ReadFunction(reader, Version, HasDebugInfo, (int)i, &function);
        // The first bad function stops the read; functions pushed before it stay in Functions.
        if (!ok)
            return false;
        Functions.push_back(function);
    }

    if (HasDebugInfo) {
        if (!ReadTokens(reader, tokens))
            return false;
        // Names are matched through each function's NameHash, so only functions whose hash appears
        // in the list get a name.
        if (tokens) {
            for (ObjFunction* function : Functions) {
                if (tokens->Exists(function->NameHash))
                    function->Name = CopyString(tokens->Get(function->NameHash));
            }
        }
    }

    // The file name comes last, after the token list, matching the order Write uses.
    if (flags & FLAG_SOURCE_FILENAME) {
        uint32_t length;
        const char* text = reader.TakeString(&length);
        if (!text)
            return Truncated("the source file name");
        SourceFilename = (char*)memcpy(Memory::Malloc((size_t)length + 1), text, (size_t)length + 1);
    }
    return true;
}

// ---- writing -------------------------------------------------------------------------------

namespace {

// Walks the code by instruction size; written as the instruction count in headers of versions
// above 2.
int32_t CountInstructions(ObjFunction* function) {
    int32_t count = 0;
    for (int offset = 0; offset < function->Chunk.Count; count++)
        offset += GetInstructionSize(function->Chunk.Code + offset);
    return count;
}

void WriteConstant(Stream* stream, VMValue constant) {
    // The type byte comes first and is what ReadConstant switches on.
    stream->WriteByte((uint8_t)constant.Type);
    switch (constant.Type) {
    case VAL_INTEGER:
        stream->WriteInt32(constant.as.Integer);
        break;
    case VAL_DECIMAL:
        stream->WriteFloat(constant.as.Decimal);
        break;
    case VAL_OBJECT:
        if (ObjectType(constant) == OBJ_STRING) {
            ObjString* string = AsString(constant);
            stream->WriteBytes(string->Chars, string->Length);
            stream->WriteByte(0);
        }
        else {
            // A lone 0 after the type byte reads back as an empty string constant.
            printf("Unsupported object type...Chief. (%s)\n", GetObjectTypeString(ObjectType(constant)));
            stream->WriteByte(0);
        }
        break;
    default:
        // Other types write only their type byte, which ReadConstant refuses as an unknown type.
        break;
    }
}

// One line word per code byte, little-endian, in a single write: a memory
// stream grows by each write, so a word at a time made writing a large
// file's debug information quadratic.
void WriteLineWords(Stream* stream, const ::Chunk& chunk) {
    std::vector<uint8_t> words((size_t)chunk.Count * 4);
    for (int i = 0; i < chunk.Count; i++) {
        uint32_t word = (uint32_t)chunk.LineAt(i);
        for (int b = 0; b < 4; b++)
            words[(size_t)i * 4 + b] = (uint8_t)(word >> (8 * b));
    }
    if (!words.empty())
        stream->WriteBytes(words.data(), words.size());
}

void WriteFunction(Stream* stream, ObjFunction* function, uint8_t version, bool debugInfo) {
    ::Chunk& chunk = function->Chunk;
    // Field for field the header ReadFunction expects for the same version.
    stream->WriteUInt32((uint32_t)chunk.Count);
    if (version == 0) {
        stream->WriteUInt32((uint32_t)function->Arity);
    }
    else {
        stream->WriteByte((uint8_t)function->Arity);
        stream->WriteByte((uint8_t)function->MinArity);
    }
    if (version > 2)
        stream->WriteUInt32((uint32_t)CountInstructions(function));
    // A named function's hash is taken from its name with the same hash that ReadTokens uses, so
    // the name written in the token list resolves back to it on reading.
    uint32_t nameHash = function->Name ? Murmur::EncryptData(function->Name->Chars, function->Name->Length)
                                       : function->NameHash;
    stream->WriteUInt32(nameHash);
    stream->WriteBytes(chunk.Code, (size_t)chunk.Count);
    if (debugInfo)
        WriteLineWords(stream, chunk);
    size_t count = chunk.Constants ? chunk.Constants->size() : 0;
    stream->WriteUInt32((uint32_t)count);
    for (size_t i = 0; i < count; i++)
        WriteConstant(stream, (*chunk.Constants)[i]);
}

}  // namespace

void Bytecode::Write(Stream* stream, const char* sourceFilename, HashMap<Token>* tokenMap) {
    stream->WriteBytes(Magic, 4);
    // Uses the Version member, so a Bytecode that read an older container writes it back in that
    // version's layout.
    stream->WriteByte(Version);
    stream->WriteByte((uint8_t)((HasDebugInfo ? FLAG_DEBUG_INFO : 0) | (sourceFilename ? FLAG_SOURCE_FILENAME : 0)));
    // Two zero bytes fill the header bytes that Read skips.
    stream->WriteByte(0);
    stream->WriteByte(0);

    stream->WriteUInt32((uint32_t)Functions.size());
    for (ObjFunction* function : Functions)
        WriteFunction(stream, function, Version, HasDebugInfo);

    if (HasDebugInfo) {
        int tokenCount = tokenMap ? tokenMap->Count : 0;
        // The count covers the fixed function names and every name in the map.
        stream->WriteUInt32((uint32_t)(FunctionNames.size() + (size_t)tokenCount));
        for (const char* name : FunctionNames)
            stream->WriteString(name);
        if (tokenMap) {
            // The names go out in one write, for the reason of WriteLineWords.
            std::vector<char> names;
            tokenMap->ForAll([&names](uint32_t, Token token) {
                // Each name is stored NUL-terminated, the form ReadTokens reads with TakeString.
                names.insert(names.end(), token.Start, token.Start + token.Length);
                names.push_back('\0');
            });
            if (!names.empty())
                stream->WriteBytes(names.data(), names.size());
        }
    }
    if (sourceFilename)
        stream->WriteString(sourceFilename);
}

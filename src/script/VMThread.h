// One interpreter thread of the script virtual machine: a fixed value stack,
// fixed call frames, the dispatch loop over pre-decoded handlers, and the
// runtime-error report that every part of the script runtime uses.
//
// Runtime errors never unwind: ThrowRuntimeError reports (log, stack dump,
// dialog) and returns, and the caller goes on with its fallback value. The
// errors after which nothing sensible can go on (a value stack or the call
// frames overflowed, memory ran out) end the whole run instead: every frame
// down to the engine's own call is left, through natives that run scripts
// too, and the report is the run's last.
#ifndef QUERN_SCRIPT_VM_THREAD_H
#define QUERN_SCRIPT_VM_THREAD_H

#include "Prelude.h"

#include <atomic>
#include <cstring>
#include <string>

#include "script/Opcodes.h"
#include "script/PrintBuffer.h"
#include "script/Types.h"

class Entity;
class ObjectRegistry;

enum {
    STACK_SIZE_MAX = 16384,
    FRAMES_MAX = 64,
    WITH_STACK_MAX = 16,
    THREAD_COUNT_MAX = 8,
    RUNTIME_MESSAGE_MAX = 2048,
};

// Requests that reach a running script from outside its instructions. The
// dispatch loop looks at them on every backward jump and after every
// instruction that leaves its fast paths, so a loop of any kind notices
// them within one pass.
enum {
    // Stop every run of the thread until the engine shuts down: the process
    // was asked to quit.
    INTERRUPT_QUIT = 1,
    // Stop the current run, out to the engine's own call: it cannot go on
    // (its value stack or its frames overflowed, or memory ran out).
    INTERRUPT_ABORT = 2,
    // Let the host look for a quit request (thread 0, on the main thread).
    INTERRUPT_POLL = 4,
};

// The state of one `with` block.
struct WithIterator {
    ::Entity* Entity;
    ::Entity* NextEntity;
    int32_t Index;
    ObjectRegistry* Registry;
    uint8_t ReceiverSlot;
};

struct CallFrame {
    ObjFunction* Function;
    uint8_t* IP;
    uint8_t* IPLast;
    uint8_t* IPStart;
    VMValue* Slots;
    ObjModule* Module;
    OpcodeFunc* OpcodeFuncs;
    int32_t* IPToOpcode;
    OpcodeFunc* CurrentOpcodeFunc;
    VMValue WithReceiverStack[WITH_STACK_MAX];
    VMValue* WithReceiverStackTop;
    WithIterator WithIteratorStack[WITH_STACK_MAX];
    WithIterator* WithIteratorStackTop;
};

class VMThread {
public:
    VMValue Stack[STACK_SIZE_MAX];
    VMValue* StackTop;
    VMValue RegisterValue;
    CallFrame Frames[FRAMES_MAX];
    int32_t FrameCount;
    // A return that brings FrameCount down to this stops the dispatch loop.
    int32_t ReturnFrame;
    // What an engine-started call is about to run; only error reports read it.
    VMValue FunctionToInvoke;
    VMValue ReturnValue;
    uint32_t ID;
    // INTERRUPT_* flags; set from any thread or a signal handler.
    std::atomic<uint32_t> Interrupt{0};
    // Set while "Out of memory" is being reported: its report leaves out the
    // value-stack dump.
    bool OutOfMemoryReport = false;
    // Set when memory ran out during the engine's run: its garbage is
    // collected as soon as the run is over (CollectAfterOutOfMemory).
    bool RanOutOfMemory = false;
    // What the instruction that the engine's run is carrying out may hold
    // where the collector's roots do not reach, for a collection in its
    // midst (GarbageCollector::CollectForMemory): the objects made since it
    // began, those newer than InstructionObject (every object while it is
    // null), and the operands it took off the stack, below InstructionTop.
    // An instruction of a run that a native started leaves them as they
    // are, but for raising InstructionTop: the native's work goes on.
    Obj* InstructionObject = nullptr;
    VMValue* InstructionTop = nullptr;
#if QUERN_COMPUTED_GOTO
    // The dispatch loop's label address for each dispatch kind, filled by
    // this record's first run.
    void* DispatchLabels[256];
    bool DispatchLabelsFilled = false;
#endif

    // Looks for a quit request on the host's behalf (set by the host; may be
    // null); true when the process is to quit. Called on thread 0 only.
    static bool (*&PollQuit)();

    // Only the first flag is used: "Ignore All" was chosen.
    static bool (&InstructionIgnoreMap)[256];

    VMThread();
    // Empties the stack, register and frames; keeps ID.
    void Reset();

    // ---- value stack ----------------------------------------------------------
    void Push(VMValue value) {
        if (QUERN_UNLIKELY(StackTop >= Stack + STACK_SIZE_MAX)) {
            StackOverflow();
            return;
        }
        *StackTop++ = value;
    }
    VMValue Pop() {
        if (QUERN_UNLIKELY(StackTop <= Stack)) {
            StackUnderflow();
            return Stack[0];
        }
        return *--StackTop;
    }
    void Pop(unsigned count);
    // Whether count values are on the stack; reports an underflow if not.
    bool HasValues(int count) {
        if (QUERN_UNLIKELY(StackTop - Stack < count)) {
            StackUnderflow();
            return false;
        }
        return true;
    }
    VMValue Peek(int distance) const { return StackTop[-1 - distance]; }
    int StackSize() const { return (int)(StackTop - Stack); }
    void ResetStack() { StackTop = Stack; }
    // Raise the fatal stack errors; the caller drops its push or reads Stack[0].
    // An overflow also ends the run: every later push would overflow again.
    void StackOverflow();
    void StackUnderflow();

    // ---- interrupts -------------------------------------------------------------
    // Handles the pending interrupts between two instructions; true when the
    // run must stop, with its frames already left.
    bool HandleInterrupt();
    // Looks for the host's quit request when the host asked for a look
    // (INTERRUPT_POLL, thread 0 only); true when this thread is to quit. For
    // a native that waits, and so keeps the dispatch loop from looking.
    bool LookForQuit();
    // Asks every thread to stop its runs for good (the process is quitting).
    static void RequestQuit();
    // Ends the run in progress, if any, out to the engine's own call, with
    // nothing more reported on its way out.
    void AbortRun() {
        if (FrameCount > 0)
            Interrupt.fetch_or(INTERRUPT_ABORT, std::memory_order_relaxed);
    }
    // Whether the run in progress is being ended: a native that runs script
    // code (a comparator, an event) stops its own work when this turns true.
    bool RunAborted() const { return (Interrupt.load(std::memory_order_relaxed) & INTERRUPT_ABORT) != 0; }
    // Reports "Out of memory" for an allocation that failed during the run
    // and ends the run. lockDepth is how deep the thread held the script
    // lock where the failure was caught; what was taken since is given back.
    void OutOfMemory(int lockDepth);
    // At the end of an engine-started run that ran out of memory: collects
    // what the run left behind, before anything outside the scripts asks
    // for memory.
    void CollectAfterOutOfMemory() {
        if (QUERN_UNLIKELY(RanOutOfMemory) && FrameCount == 0)
            CollectRunGarbage();
    }

    // ---- operand readers --------------------------------------------------------
    static uint8_t ReadByte(CallFrame* frame) { return *frame->IP++; }
    static uint16_t ReadUInt16(CallFrame* frame) {
        uint16_t value;
        memcpy(&value, frame->IP, 2);
        frame->IP += 2;
        return value;
    }
    static uint32_t ReadUInt32(CallFrame* frame) {
        uint32_t value;
        memcpy(&value, frame->IP, 4);
        frame->IP += 4;
        return value;
    }
    static int16_t ReadSInt16(CallFrame* frame) { return (int16_t)ReadUInt16(frame); }
    static int32_t ReadSInt32(CallFrame* frame) { return (int32_t)ReadUInt32(frame); }
    static float ReadFloat(CallFrame* frame) {
        float value;
        memcpy(&value, frame->IP, 4);
        frame->IP += 4;
        return value;
    }
    static VMValue ReadConstant(CallFrame* frame) {
        return (*frame->Function->Chunk.Constants)[ReadUInt32(frame)];
    }

    // ---- dispatch ---------------------------------------------------------------
    // Runs until a return brings FrameCount back to ReturnFrame, or until
    // the run is ended (an interrupt, an allocation that failed).
    void RunInstructionSet();
    void RunInstruction();
    int RunOpcodeFunc(CallFrame* frame);
    // Moves IP to the instruction at a byte offset of the frame's code.
    static void JumpTo(CallFrame* frame, uint8_t* target) {
        frame->IP = target;
        frame->CurrentOpcodeFunc = frame->OpcodeFuncs + frame->IPToOpcode[target - frame->IPStart];
    }
    static OpcodeFunc GetOpcodeFunc(uint8_t opcode);
    // Fills the chunk's Kinds: the fused instruction sequences the dispatch
    // loop recognises, each instruction's opcode elsewhere.
    static void SetupDispatchKinds(Chunk* chunk);

    // ---- engine-started runs ------------------------------------------------------
    // The caller has pushed the slot-0 value and argCount arguments; they stay
    // on the stack afterwards.
    void RunFunction(ObjFunction* function, int argCount);
    // The same, returning the function's result; null when it could not run.
    VMValue RunEntityFunction(ObjFunction* function, int argCount);
    // Runs an initializer on the instance pushed as slot 0.
    void CallInitializer(VMValue initializer);

    // ---- calls (the arity check and the frame push) ----------------------------------
    bool Call(ObjFunction* function, int argCount) {
        // Exactly its parameters and a free frame: nothing to check or pad.
        if (QUERN_LIKELY(argCount == function->Arity && FrameCount < FRAMES_MAX)) {
            QUERN_ASSERT(FrameCount >= 0 && StackTop - Stack >= function->Arity + 1);
            EnterFrame(function);
            return true;
        }
        return CheckArity(function, argCount) && PushFrame(function);
    }
    bool CallBoundMethod(ObjBoundMethod* bound, int argCount);
    bool CallValue(VMValue callee, int argCount);
    bool CallForObject(VMValue callee, int argCount);
    bool InstantiateClass(VMValue klass, int argCount);
    bool BindMethod(VMValue receiver, VMValue method);
    bool InvokeForInstance(uint32_t nameHash, int argCount, bool isSuper);
    bool InvokeFromClass(ObjClass* klass, uint32_t nameHash, int argCount);
    bool GetProperty(Obj* object, ObjClass* klass, uint32_t hash, bool checkFields, PropertyGetter getter);
    bool GetProperty(Obj* object, ObjClass* klass, uint32_t hash, bool checkFields);
    bool GetProperty(Obj* object, ObjClass* klass, uint32_t hash);
    bool HasProperty(Obj* object, ObjClass* klass, uint32_t hash, bool checkFields, PropertyGetter getter);
    bool HasProperty(Obj* object, ObjClass* klass, uint32_t hash, bool checkFields);
    bool HasProperty(Obj* object, ObjClass* klass, uint32_t hash);
    bool SetProperty(HashMap<VMValue>* table, uint32_t hash, VMValue field, VMValue value);
    bool DoClassExtension(VMValue source, VMValue target, bool clearSource);
    bool Import(VMValue name);
    bool ImportModule(VMValue name);
    // Engine entries that call any callable value.
    void RunValue(VMValue callee, int argCount);
    void InvokeForEntity(VMValue callee, int argCount);
    bool EnterCallee(VMValue callee, int argCount);

    // ---- operators (pop both operands, return the result) ------------------------------
    // A string joined with a string, integer, decimal or null, in one
    // allocation; false when either side needs the general conversion, or
    // when the join would pass STRING_LENGTH_MAX (left to Values_Plus to
    // report).
    static bool JoinPlainValues(VMValue left, VMValue right, VMValue* result);
    VMValue Values_Plus();
    VMValue Values_Minus();
    VMValue Values_Multiply();
    VMValue Values_Division();
    VMValue Values_Modulo();
    VMValue Values_BitwiseLeft();
    VMValue Values_BitwiseRight();
    VMValue Values_BitwiseAnd();
    VMValue Values_BitwiseXor();
    VMValue Values_BitwiseOr();
    VMValue Values_LessThan();
    VMValue Values_GreaterThan();
    VMValue Values_LessThanOrEqual();
    VMValue Values_GreaterThanOrEqual();

    // ---- runtime errors ---------------------------------------------------------
    // Reports a script error; always returns true. A report that repeats the
    // one before it word for word is written out twice more, then only
    // counted (in a line at 10, 100, 1000... repeats and when another report
    // comes), so that a failing loop cannot fill the disk.
    bool ThrowRuntimeError(bool fatal, const char* format, ...) QUERN_PRINTF(3, 4);
    // Writes out the count of repeats not yet written and starts afresh, as
    // if no report had come before.
    static void ForgetReports();
    // Whether a string of length bytes may be made; when it would pass
    // STRING_LENGTH_MAX, reports "Cannot make a string longer than %d bytes."
    // and answers false.
    bool CheckStringLength(uint64_t length);
    // Every static member back to a fresh process's value. Frees nothing: what an
    // earlier run left belongs to whoever still holds it.
    static void ResetState();
    void ReturnFromNative() {}
    // "Exit Game" chosen in the error dialog: the engine's shutdown and exit
    // status -1, run on the main thread alone; on a script thread, returns
    // with every script run asked to stop.
    void ExitGame();
    void MakeErrorMessage(PrintBuffer* buffer, const char* message);
    void PrintStackTrace(PrintBuffer* buffer, const char* message);
    void PrintStack();
    std::string GetFunctionName(ObjFunction* function);
    // The quoted debug name, or "$[%08X]"; the text lasts until the next call.
    static const char* GetVariableOrMethodName(uint32_t hash);
    // The debug name, or the hash as "%X"; the text lasts until the next call.
    static const char* GetToken(uint32_t hash);

    // ---- handlers ---------------------------------------------------------------
#define QUERN_DECLARE_HANDLER(name) static int OPFUNC_##name(VMThread* thread, CallFrame* frame);
    QUERN_OPCODE_LIST(QUERN_DECLARE_HANDLER)
#undef QUERN_DECLARE_HANDLER
    // Runs in place of a byte that is no opcode; does nothing.
    static int OPFUNC_UNKNOWN(VMThread* thread, CallFrame* frame);

    // Pushes the frame of a function whose slot-0 value and arguments are in
    // place below StackTop; the caller has checked that a frame is free.
    QUERN_ALWAYS_INLINE CallFrame* EnterFrame(ObjFunction* function) {
        CallFrame* frame = &Frames[FrameCount++];
        frame->Function = function;
        frame->IP = frame->IPStart = function->Chunk.Code;
        frame->IPLast = frame->IP;
        frame->Slots = StackTop - (function->Arity + 1);
        frame->Module = function->Module;
        frame->OpcodeFuncs = frame->CurrentOpcodeFunc = function->Chunk.OpcodeFuncs;
        frame->IPToOpcode = function->Chunk.IPToOpcode;
        frame->WithReceiverStackTop = frame->WithReceiverStack;
        frame->WithIteratorStackTop = frame->WithIteratorStack;
        return frame;
    }

private:
    void CollectRunGarbage();
    // The dispatch loop itself; an allocation failure leaves it as
    // std::bad_alloc, which RunInstructionSet turns into the script error.
    void RunDispatchLoop();
    bool CheckArity(ObjFunction* function, int argCount);
    bool PushFrame(ObjFunction* function);
    VMValue CallNative(ObjNative* native, int argCount, VMValue* args);
public:
    // Replaces a failed call's callee and arguments by one null, keeping the
    // net stack effect of a call.
    void DropFailedCall(VMValue* calleeSlot) {
        StackTop = calleeSlot;
        Push(NullVal());
    }
    // The class whose parent a super call in the running frame starts from.
    ObjClass* GetSuperCallClass(ObjClass* instanceClass);

private:
    VMValue ArithmeticOperation(int op);
    VMValue ShiftBitwiseOperation(int op);
    VMValue ComparisonOperation(int op);
    bool CheckNumberOperands(const char* word, VMValue* left, VMValue* right, VMValue replacement);
};

#endif

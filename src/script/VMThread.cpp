#include "Prelude.h"

#include "script/VMThread.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include "core/Host.h"
#include "core/Log.h"
#include "script/ErrorDialog.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/Values.h"

namespace {

// The stack dump of a report shows this many values from the top, each in
// at most this many bytes of text: some 8 KB however full the stack is.
const int StackDumpValuesMax = 64;
const size_t StackDumpTextMax = 80;

// ---- repeated reports ----
//
// A script that fails the same way on every pass of a loop would fill the
// disk with copies of one report. The same report (message, place and call
// trace) is written out a few times; after that its repeats are counted in
// one line at every power of ten, and once more when another report comes.
const int RepeatsShown = 2;

// What the threads share, in one place: ResetState puts it back to a fresh
// process's. The lock is not in it: it guards the reports across the reset.
struct VMThreadState {
    std::string LastReport;
    // Repeats of the last report, and how many of them were already counted.
    long Repeats = 0;
    long RepeatsCounted = 0;
    bool (*PollQuit)() = nullptr;
    bool InstructionIgnoreMap[256] = {};
};

std::mutex s_ReportLock;
VMThreadState s_VMThread;

bool IsPowerOfTen(long value) {
    while (value >= 10 && value % 10 == 0)
        value /= 10;
    return value == 1;
}

void CountRepeats() {
    if (s_VMThread.Repeats > s_VMThread.RepeatsCounted && s_VMThread.Repeats > RepeatsShown)
        Log::Print(LOG_ERROR, "The script error above was repeated %ld more times.",
                   s_VMThread.Repeats - RepeatsShown);
    s_VMThread.RepeatsCounted = s_VMThread.Repeats;
}

// Whether the report is to be written out in full; counts it otherwise.
bool TakeReport(const char* text) {
    std::lock_guard<std::mutex> guard(s_ReportLock);
    if (s_VMThread.LastReport == text) {
        s_VMThread.Repeats++;
        if (s_VMThread.Repeats <= RepeatsShown)
            return true;
        long suppressed = s_VMThread.Repeats - RepeatsShown;
        if (suppressed >= 10 && IsPowerOfTen(suppressed))
            CountRepeats();
        return false;
    }
    CountRepeats();
    s_VMThread.LastReport = text;
    s_VMThread.Repeats = 0;
    s_VMThread.RepeatsCounted = 0;
    return true;
}

char s_TokenBuffer[256];
char s_NameBuffer[256];

int LineOf(ObjFunction* function, uint8_t* ip, uint8_t* start) {
    return function->Chunk.LineAt((int)(ip - start)) & 0xFFFF;
}

ObjString* SourceFilenameOf(CallFrame* frame) {
    return frame->Module ? frame->Module->SourceFilename : nullptr;
}

}  // namespace

bool (*&VMThread::PollQuit)() = s_VMThread.PollQuit;
bool (&VMThread::InstructionIgnoreMap)[256] = s_VMThread.InstructionIgnoreMap;

VMThread::VMThread() {
    ID = 0;
    Reset();
}

// Slots above the stack top and frames above FrameCount are dead: PushFrame
// fills every field of a frame, and no slot is read before it is pushed
// except by an underflowing Pop, which reads Stack[0]. Leaving the rest
// untouched spares every process the writes, and the page faults, of 2.5
// MiB of thread records.
void VMThread::Reset() {
    StackTop = Stack;
    Stack[0] = NullVal();
    RegisterValue = NullVal();
    FunctionToInvoke = NullVal();
    ReturnValue = NullVal();
    FrameCount = 0;
    ReturnFrame = 0;
    Interrupt.store(0, std::memory_order_relaxed);
    RanOutOfMemory = false;
    InstructionObject = nullptr;
    InstructionTop = Stack;
}

// ---- value stack ------------------------------------------------------------------

void VMThread::Pop(unsigned count) {
    if (QUERN_LIKELY((size_t)(StackTop - Stack) >= count)) {
        StackTop -= count;
        return;
    }
    for (unsigned i = 0; i < count; i++) {
        if (StackTop <= Stack)
            StackUnderflow();
        else
            StackTop--;
    }
}

void VMThread::StackOverflow() {
    ThrowRuntimeError(true, "Stack overflow! \nStack Top: %p \nStack: %p\nCount: %d", (void*)StackTop,
                      (void*)Stack, STACK_SIZE_MAX);
    AbortRun();
}

void VMThread::StackUnderflow() {
    ThrowRuntimeError(true, "Stack underflow!");
}

// ---- dispatch -----------------------------------------------------------------------

// Script allocations that fail (a record, a string, the growth of an array
// or a map's table) raise std::bad_alloc as operator new does; natives and
// handlers have no fallback for a missing object, so the failure leaves
// them all and ends the run here, at its own entry, or at the call of the
// native that failed (CallNative).
void VMThread::RunInstructionSet() {
    int lockDepth = ScriptManager::LockDepth;
    try {
        RunDispatchLoop();
    }
    catch (const std::bad_alloc&) {
        OutOfMemory(lockDepth);
        HandleInterrupt();
    }
}

void VMThread::RunInstruction() {
    CallFrame* frame = &Frames[FrameCount - 1];
    frame->IPLast = frame->IP;
    RunOpcodeFunc(frame);
}

int VMThread::RunOpcodeFunc(CallFrame* frame) {
    frame->IP++;
    OpcodeFunc handler = *frame->CurrentOpcodeFunc++;
    return handler(this, frame);
}

void VMThread::ResetState() {
    std::lock_guard<std::mutex> guard(s_ReportLock);
    s_VMThread = VMThreadState();
}

void VMThread::ForgetReports() {
    std::lock_guard<std::mutex> guard(s_ReportLock);
    CountRepeats();
    s_VMThread.LastReport.clear();
    s_VMThread.Repeats = 0;
    s_VMThread.RepeatsCounted = 0;
}

// ---- interrupts -----------------------------------------------------------------------

bool VMThread::LookForQuit() {
    if ((Interrupt.load(std::memory_order_relaxed) & INTERRUPT_POLL) && ID == 0) {
        Interrupt.fetch_and(~(uint32_t)INTERRUPT_POLL, std::memory_order_relaxed);
        if (PollQuit && PollQuit())
            RequestQuit();
    }
    return (Interrupt.load(std::memory_order_relaxed) & INTERRUPT_QUIT) != 0;
}

bool VMThread::HandleInterrupt() {
    LookForQuit();
    if (!(Interrupt.load(std::memory_order_relaxed) & (INTERRUPT_QUIT | INTERRUPT_ABORT)))
        return false;
    // The run's frames are left as a return to the engine would leave them.
    FrameCount = ReturnFrame;
    ReturnValue = NullVal();
    if (ReturnFrame == 0)
        Interrupt.fetch_and(~(uint32_t)INTERRUPT_ABORT, std::memory_order_relaxed);
    return true;
}

// Lock-free stores only: a signal handler may call this.
void VMThread::RequestQuit() {
    for (VMThread& thread : ScriptManager::Threads)
        thread.Interrupt.fetch_or(INTERRUPT_QUIT, std::memory_order_relaxed);
}

// ---- calls --------------------------------------------------------------------------

bool VMThread::CheckArity(ObjFunction* function, int argCount) {
    if (function->MinArity < function->Arity) {
        if (argCount < function->MinArity) {
            ThrowRuntimeError(false, "Expected at least %d arguments to function call, got %d.",
                              function->MinArity, argCount);
            return false;
        }
        if (argCount > function->Arity) {
            ThrowRuntimeError(false, "Expected at most %d arguments to function call, got %d.",
                              function->Arity, argCount);
            return false;
        }
        for (; argCount < function->Arity; argCount++)
            Push(NullVal());
        return true;
    }
    if (argCount != function->Arity) {
        ThrowRuntimeError(false, "Expected %d arguments to function call, got %d.", function->Arity, argCount);
        return false;
    }
    return true;
}

bool VMThread::PushFrame(ObjFunction* function) {
    if (FrameCount == FRAMES_MAX) {
        // A recursion that ran out of frames would only overflow again from
        // each caller that went on, for as many calls as it makes.
        ThrowRuntimeError(true, "Frame overflow. (Count %d / %d)", FRAMES_MAX, FRAMES_MAX);
        AbortRun();
        return false;
    }
    // Every caller has the callee's slot and its arguments on the stack.
    QUERN_ASSERT(FrameCount >= 0 && StackTop - Stack >= function->Arity + 1);
    EnterFrame(function);
    return true;
}

// ---- engine-started runs ----------------------------------------------------------------

// A run that is being ended starts no nested run on its way out: a native
// that calls script code (RunFunction, RunEntityFunction, EnterCallee) gets
// null at once.
void VMThread::RunFunction(ObjFunction* function, int argCount) {
    VMValue* stackTop = StackTop;
    int32_t returnFrame = ReturnFrame;
    ReturnFrame = FrameCount;
    if (!RunAborted() && Call(function, argCount))
        RunInstructionSet();
    ReturnFrame = returnFrame;
    StackTop = stackTop;
    CollectAfterOutOfMemory();
}

VMValue VMThread::RunEntityFunction(ObjFunction* function, int argCount) {
    VMValue* stackTop = StackTop;
    int32_t returnFrame = ReturnFrame;
    ReturnFrame = FrameCount;
    FunctionToInvoke = ObjectVal(function);
    // A function that could not be entered has no result: an earlier run's
    // value must not be handed back as if it were its own.
    VMValue result = NullVal();
    if (!RunAborted() && Call(function, argCount)) {
        RunInstructionSet();
        result = ReturnValue;
    }
    ReturnFrame = returnFrame;
    StackTop = stackTop;
    FunctionToInvoke = NullVal();
    CollectAfterOutOfMemory();
    return result;
}

void VMThread::CallInitializer(VMValue initializer) {
    FunctionToInvoke = initializer;
    if (IsFunction(initializer)) {
        ObjFunction* function = AsFunction(initializer);
        if (function->MinArity != 0)
            ThrowRuntimeError(false, "Initializer must have no parameters.");
        else
            RunFunction(function, 0);
    }
    else if (IsNative(initializer)) {
        VMValue* stackTop = StackTop;
        CallNative(AsNative(initializer), 1, StackTop - 1);
        StackTop = stackTop;
    }
    FunctionToInvoke = NullVal();
    CollectAfterOutOfMemory();
}

// ---- runtime errors -------------------------------------------------------------------

bool VMThread::ThrowRuntimeError(bool fatal, const char* format, ...) {
    // What fails while a run is being ended follows from the error that
    // ended it, which was reported.
    if (RunAborted())
        return true;
    bool ignoreAll = InstructionIgnoreMap[0];

    char message[RUNTIME_MESSAGE_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    char* text = (char*)malloc(512);
    PrintBuffer buffer = {&text, 0, 512};
    // Without storage the report is the message alone: the printer would
    // write to standard output instead.
    if (text) {
        text[0] = '\0';
        MakeErrorMessage(&buffer, message);
    }
    // The stack goes with a report the log writes out, not with a counted one,
    // nor with running out of memory, where it would print what filled it.
    if (TakeReport(text ? text : message) && Log::Print(LOG_ERROR, "%s", text ? text : message) &&
        !OutOfMemoryReport)
        PrintStack();

    if (ignoreAll) {
        free(text);
        return true;
    }
    // The host's quit requests can be looked for only on the main thread.
    int choice = ErrorDialog::Ask(text ? text : message, fatal, Interrupt, ID == 0 ? PollQuit : nullptr);
    free(text);
    if (choice == ERROR_CHOICE_EXIT)
        ExitGame();
    if (choice == ERROR_CHOICE_IGNORE_ALL)
        InstructionIgnoreMap[0] = true;
    return true;
}

// Only the main thread may shut the engine down, which frees what the other
// threads run on: a script thread hands the shutdown over, and its run stops
// with every other so that the main thread comes to it at once.
void VMThread::ExitGame() {
    if (ID == 0)
        Host::FatalExit();
    Host::RequestFatalExit();
    RequestQuit();
}

void VMThread::OutOfMemory(int lockDepth) {
    // The failed work will not come back to give back what it took.
    while (ScriptManager::LockDepth > lockDepth)
        ScriptManager::Unlock();
    // The values that filled memory are not dumped: printing them would
    // take as long as making them did.
    OutOfMemoryReport = true;
    try {
        ThrowRuntimeError(false, "Out of memory");
    }
    catch (const std::exception&) {
        // The report itself found no memory (or no thread for its dialog).
        Log::Print(LOG_ERROR, "Out of memory");
    }
    OutOfMemoryReport = false;
    RanOutOfMemory = true;
    AbortRun();
}

// The run is over: nothing of it is held any more but what the engine
// pushed for it, below the stack top. While other threads run, nothing is
// collected and the object list is theirs to change.
void VMThread::CollectRunGarbage() {
    RanOutOfMemory = false;
    RegisterValue = NullVal();
    InstructionTop = StackTop;
    if (ScriptManager::ThreadCount != 1) {
        InstructionObject = nullptr;
        return;
    }
    InstructionObject = GarbageCollector::RootObject;
    GarbageCollector::CollectForMemory();
}

void VMThread::MakeErrorMessage(PrintBuffer* buffer, const char* message) {
    if (FrameCount > 0) {
        PrintStackTrace(buffer, message);
        return;
    }
    if (!IsObject(FunctionToInvoke)) {
        buffer_printf(buffer, "%s\n", message);
        return;
    }

    Obj* object = AsObject(FunctionToInvoke);
    ObjFunction* function = nullptr;
    if (object->Type == OBJ_NATIVE) {
        buffer_printf(buffer, "While calling native function:\n\n    %s\n", message);
        return;
    }
    if (object->Type == OBJ_FUNCTION)
        function = (ObjFunction*)object;
    else if (object->Type == OBJ_BOUND_METHOD)
        function = ((ObjBoundMethod*)object)->Method;

    if (!function) {
        buffer_printf(buffer, "While calling value: %s\n", message);
        return;
    }
    std::string name = GetFunctionName(function);
    ObjString* source = function->Module ? function->Module->SourceFilename : nullptr;
    if (source)
        buffer_printf(buffer, "While calling %s of %s:\n\n    %s\n", name.c_str(), source->Chars, message);
    else
        buffer_printf(buffer, "While calling %s:\n\n    %s\n", name.c_str(), message);
}

void VMThread::PrintStackTrace(PrintBuffer* buffer, const char* message) {
    CallFrame* top = &Frames[FrameCount - 1];
    ObjFunction* function = top->Function;
    if (!function) {
        buffer_printf(buffer, "In %d:\n    %s\n", (int)(top->IP - top->IPStart), message);
    }
    else if (!function->Chunk.Lines) {
        buffer_printf(buffer, "On line %d:\n    %s\n", (int)(top->IP - top->IPStart), message);
    }
    else {
        int line = LineOf(function, top->IPLast, top->IPStart);
        std::string name = GetFunctionName(function);
        ObjString* source = SourceFilenameOf(top);
        if (source)
            buffer_printf(buffer, "In %s of %s, line %d:\n\n    %s\n", name.c_str(), source->Chars, line, message);
        else
            buffer_printf(buffer, "In %s, line %d:\n\n    %s\n", name.c_str(), line, message);
    }

    buffer_printf(buffer, "\nCall Trace (Thread %d):\n", (int)ID);
    for (int i = 0; i < FrameCount; i++) {
        CallFrame* frame = &Frames[i];
        std::string name = frame->Function ? GetFunctionName(frame->Function) : std::string("(null)");
        ObjString* source = SourceFilenameOf(frame);
        if (source)
            buffer_printf(buffer, "    called %s of %s", name.c_str(), source->Chars);
        else
            buffer_printf(buffer, "    called %s", name.c_str());
        if (i >= 1) {
            CallFrame* caller = &Frames[i - 1];
            if (caller->Function && caller->Function->Chunk.Lines) {
                int line = LineOf(caller->Function, caller->IPLast, caller->IPStart);
                if (line > 0)
                    buffer_printf(buffer, " on Line %d", line);
            }
        }
        if (i < FrameCount - 1)
            buffer_printf(buffer, ", then");
        buffer_printf(buffer, "\n");
    }
}

// Each value in its short form, and only the values nearest the top: a
// report stays some kilobytes whatever the stack holds (a string of a
// gigabyte, arrays that share their children, 16,384 values), so that a
// script that fails again and again cannot flood standard output.
void VMThread::PrintStack() {
    printf("Stack:\n");
    int position = 0;
    for (VMValue* value = StackTop - 1; value >= Stack; value--, position--) {
        if (-position >= StackDumpValuesMax) {
            printf("     ... %d more\n", (int)(value - Stack) + 1);
            break;
        }
        Values::Summary summary = Values::Summarize(*value, StackDumpTextMax);
        if (summary.Size.empty())
            printf("%4d '%s'\n", position, summary.Text.c_str());
        else
            printf("%4d '%s...' (%s)\n", position, summary.Text.c_str(), summary.Size.c_str());
    }
    fflush(stdout);
}

std::string VMThread::GetFunctionName(ObjFunction* function) {
    std::string name = GetToken(function->NameHash);
    if (name == "main")
        return "top-level function";
    if (name == "<anonymous-fn>")
        return name;
    if (function->ClassName)
        return "method " + std::string(function->ClassName->Chars) + "::" + name;
    return "function " + name;
}

const char* VMThread::GetVariableOrMethodName(uint32_t hash) {
    HashMap<char*>* tokens = ScriptManager::Tokens;
    if (tokens && tokens->Exists(hash))
        snprintf(s_NameBuffer, sizeof(s_NameBuffer), "\"%s\"", tokens->Get(hash));
    else
        snprintf(s_NameBuffer, sizeof(s_NameBuffer), "$[%08X]", hash);
    return s_NameBuffer;
}

const char* VMThread::GetToken(uint32_t hash) {
    HashMap<char*>* tokens = ScriptManager::Tokens;
    if (tokens && tokens->Exists(hash))
        return tokens->Get(hash);
    snprintf(s_TokenBuffer, sizeof(s_TokenBuffer), "%X", hash);
    return s_TokenBuffer;
}

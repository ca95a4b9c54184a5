// Runs `for (i = 0; i < n; i++) sum = sum + i;` as bytecode, locals only:
// 11 instructions per pass, so the time per pass shows the dispatch cost.
#include <benchmark/benchmark.h>

#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"

namespace {

// Each int keeps only its low byte, so wider operands must be split by the caller, as the 32-bit
// limit below is.
void Emit(Chunk& chunk, std::initializer_list<int> bytes) {
    for (int byte : bytes)
        chunk.Write((uint8_t)byte, 1);
}

ObjFunction* CountingLoop(int passes) {
    ObjFunction* function = NewFunction();
    Chunk& c = function->Chunk;
    Emit(c, {OP_INTEGER, 0, 0, 0, 0, OP_INTEGER, 0, 0, 0, 0});  // sum (slot 1), i (slot 2)
    int loop = c.Count;
    // The limit goes in as four little-endian bytes with the top one zero, so only passes below
    // 16,777,216 are encoded whole; 100000 fits.
    Emit(c, {OP_GET_LOCAL, 2, OP_INTEGER, passes & 0xFF, (passes >> 8) & 0xFF, (passes >> 16) & 0xFF, 0, OP_LESS});
    int exit = c.Count;
    Emit(c, {OP_JUMP_IF_FALSE, 0, 0, OP_POP});
    Emit(c, {OP_GET_LOCAL, 1, OP_GET_LOCAL, 2, OP_ADD, OP_SET_LOCAL, 1, OP_POP});
    Emit(c, {OP_GET_LOCAL, 2, OP_INCREMENT, OP_SET_LOCAL, 2, OP_POP});
    // Counted back from just past the jump's two operand bytes to the loop start: 26 loop bytes
    // plus 3 gives 29.
    int back = c.Count + 3 - loop;
    Emit(c, {OP_JUMP_BACK, back & 0xFF, back >> 8});
    int forward = c.Count - (exit + 3);
    // Only the low byte is patched, so the high byte stays zero; the skipped code is 1+8+6+3 = 18
    // bytes.
    c.Code[exit + 1] = (uint8_t)forward;
    // The exit path pops the comparison result here, as the loop path does right after the jump.
    Emit(c, {OP_POP, OP_GET_LOCAL, 1, OP_RETURN});
    c.SetupOpfuncs();
    return function;
}

void BM_CountingLoop(benchmark::State& state) {
    GarbageCollector::Init();
    ScriptManager::Init();
    const int passes = 100000;
    ObjFunction* function = CountingLoop(passes);
    VMThread* thread = &ScriptManager::Threads[0];
    for (auto _ : state) {
        // Slot 0 holds the function under the locals; popping it after each run returns the stack
        // to the same depth.
        thread->Push(ObjectVal(function));
        VMValue result = thread->RunEntityFunction(function, 0);
        thread->Pop();
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * passes * 11);
    ScriptManager::Dispose();
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

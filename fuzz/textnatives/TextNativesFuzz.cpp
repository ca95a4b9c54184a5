// libFuzzer target for the natives that read text from scripts: JSON.Parse,
// XML.Parse and the String.Format directives. The first byte picks the
// native (odd: JSON; 2 modulo 4: XML; else Format), the rest is the text;
// any text must be read without touching memory outside it, and whatever
// comes back must be safe to collect.
#include "Prelude.h"

#include <string>

#include "core/Log.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"
#include "stdlib/JSONNatives.h"
#include "stdlib/StringNatives.h"
#include "stdlib/XMLNatives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Bad values are reported on every run; the lines only slow the search.
    Log::LogLevel = LOG_IMPORTANT + 1;
    GarbageCollector::Init();
    ScriptManager::Init();
    // As after "Ignore All": each report would otherwise try to show its
    // dialog on a thread of its own, which takes most of the run's time.
    VMThread::InstructionIgnoreMap[0] = true;
    {
        VMValue text = ObjectVal(CopyString((const char*)data + 1, (uint32_t)(size - 1)));
        if (data[0] & 1) {
            JSON_Parse(1, &text, 0);
        }
        else if (data[0] & 2) {
            XML_Parse(1, &text, 0);
        }
        else {
            // One value of every kind a directive may meet, then too few.
            VMValue args[] = {text, IntegerVal(-7), DecimalVal(2.5f), ObjectVal(CopyString("s")), NullVal(),
                              IntegerVal(3)};
            String_Format((int)(sizeof args / sizeof args[0]), args, 0);
        }
        GarbageCollector::Collect();
    }
    ScriptManager::Dispose();
    return 0;
}

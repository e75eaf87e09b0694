// The block of system variables: plain globals of fixed width shared by all
// threads and reached by generated code at fixed addresses (the executable
// is not position independent). Vocabulary and word references are byte
// offsets into the Vocabulary area and the Names Infos Area; -1 means none.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/machine.h"

namespace kalvo {

struct SystemVars {
    // Ctrl-Break hold-off: a break that arrives while the counter is non-zero
    // is only noted, and raised when the outermost hold ends.
    uint32_t BreakCounter;
    uint8_t BreakPending;

    // Threads.
    uint32_t NbThreadsRunning;
    uint32_t ActiveThreadNo;
    uint8_t ThreadLive[max_threads];
    uint32_t ReturnStackTop[max_threads];
    uint32_t ParamStackTop[max_threads];
    uint32_t SecondStackPtr[max_threads];
    uint32_t SecondStackTop[max_threads];
    // A waiting thread's saved registers and resume address: kernel/thread_slots.h.

    // Dictionary.
    uint32_t VocArea;
    uint32_t CurrentVoc;
    uint32_t ContextVoc;
    uint32_t NbVocs;
    uint32_t NiaArea;
    uint32_t NiaUsed;

    // Code and data block.
    uint32_t CodeBase;
    uint32_t CodeHere;
    uint32_t SystemCodeEnd;
    uint8_t State;
    uint32_t DefWord;
    uint8_t CommentDepth;
    uint8_t SkipLine;
    uint8_t HexMode;
    uint32_t LastCallTarget;
    uint32_t OptBarrier;
    uint32_t RelocDelta;
    uint32_t DdirArea;
    uint32_t DdirUsed;
    uint32_t DdirSystemUsed;
    uint32_t DdirFreeList;
    uint32_t AreaTop;
    uint32_t DataUsed;
    uint32_t DataSystemUsed;
    uint32_t DataLow;
    uint32_t DataHigh;
    // The data dictionary's own state: bytes of released blocks not yet
    // reclaimed by dust; offset + 10 of the record of the newest child's
    // allot (-1 after every colon); the dynamic-variable requests (0 or 0xFF).
    uint32_t DataSalvageCount;
    uint32_t DataEmptyBlocks;  // live user records of size 0, which share addresses
    uint32_t LastAllotRecord;
    uint8_t DynamicPending;
    uint8_t AllocRequest;
    uint8_t FreeRequest;
    uint8_t AllocWordExpected;  // compile time: alloc or free wants a dynamic variable next
    uint8_t FreeWordExpected;
    uint32_t StringLow;
    uint32_t StringHigh;
    uint32_t EmitRedirect;

    // Interpreter input.
    uint32_t LoadDepth;
    uint32_t LoadFiles;
    char InputLine[260];
    uint32_t ParsePos;
    uint32_t ScratchString;
    uint32_t DosBuffer;

    // Start-up areas not named above.
    uint32_t VideoStateBuffer;
    uint32_t HelpIndex;
    uint32_t HelpPage;
    uint16_t HelpHandle;
    uint32_t CrossRefWords;
    uint32_t CrossRefIndex1;
    uint32_t CrossRefIndex2;
    // The cross-reference index's counters: records in use, records ever
    // taken from the area, the first free record (-1 for none).
    uint32_t CrossRefUsed;
    uint32_t CrossRefAllocated;
    uint32_t CrossRefFirstFree;
    uint32_t SecondStackBase;
    uint32_t AutoWordTable;
    uint32_t LoadBuffers[load_files_max];
    uint32_t EditorBuffers;
    uint32_t EditorBufferSize;
    uint32_t Scrap;
    uint32_t ScrapSize;
    uint32_t EditorWork1;
    uint32_t EditorWork2;
    uint32_t TraceBuffer;
    uint32_t TraceBufferSize;
    // The trace manager: entries committed, bytes they take, the line under
    // construction's length.
    uint32_t TraceCount;
    uint32_t TraceUsed;
    uint32_t TraceLineLength;

    // Flags of start-up and shutdown (0 off, 0xFF on).
    uint8_t StartupScriptFlag;
    uint8_t BannerFlag;
    uint8_t ShutdownFlag;
    uint8_t ApplicationRanFlag;
    uint8_t EditorActive;
    uint8_t KeyboardInstalled;

    // Where the machine stands while C++ runs: the Forth registers of the
    // running thread, saved by every stub from generated code into C++, and
    // the system-stack pointer from which C++ continues.
    uint32_t ForthParamSp;
    uint32_t ForthReturnSp;
    uint32_t SystemSp[max_threads];
    uint32_t SystemStackTop[max_threads];
};

// One instance, in the executable's data.
extern SystemVars sys;

// Absolute address of a field, for machine code that addresses it directly.
#define KALVO_SYSVAR_ADDR(field) \
    (uint32_t(reinterpret_cast<uintptr_t>(&::kalvo::sys)) + uint32_t(offsetof(::kalvo::SystemVars, field)))

}  // namespace kalvo

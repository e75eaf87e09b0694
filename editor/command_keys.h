// The command key table: 101 entries, searched in order. An entry matches
// its key code, or, when its grey flag is 1, the code with bit 7 of its low
// byte cleared (the grey copy of a cursor-block key and the keypad's key
// alike). The table ends with an entry of code 0.
#pragma once
#include <cstdint>

#include "editor/key_commands.h"

namespace kalvo::editor {

struct CommandKey {
    uint16_t code;
    uint16_t grey;
    CommandHandler handler;
    uint16_t argument;
};

constexpr int command_key_count = 101;
extern const CommandKey command_keys[command_key_count + 1];

// The entry for a key code, or nullptr.
const CommandKey* command_for(uint16_t code);

}  // namespace kalvo::editor

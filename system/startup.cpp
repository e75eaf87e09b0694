#include "system/startup.h"

#include <cstring>

#include "compiler/optimiser/optimiser.h"
#include "console/key_table.h"
#include "console/keyboard_driver.h"
#include "console/marked_strings.h"
#include "data/data_dictionary.h"
#include "console/screen_modes.h"
#include "console/screen_pages.h"
#include "devices/graphics_state.h"
#include "dictionary/dictionary_setup.h"
#include "editor/editor_setup.h"
#include "files/file_primitives.h"
#include "input/load_files.h"
#include "kernel/allocation.h"
#include "kernel/bios_output.h"
#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/data_records.h"
#include "kernel/options.h"
#include "kernel/program_exit.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "platform/bios/system_bios.h"
#include "platform/process/exceptions.h"
#include "platform/process/register_image.h"
#include "platform/process/stack_arena.h"
#include "system/error_routine.h"
#include "system/quit.h"
#include "system/system_image.h"
#include "tools/cross_reference.h"
#include "turnkey/turnkey_loader.h"

namespace kalvo {
namespace {

// C++ stacks, one per thread slot, taken with the program.
alignas(16) uint8_t system_stacks[max_threads][system_stack_size];

// The areas start-up takes, in bytes. Each figure is fixed by what the area
// holds; the free amounts that the banner and memfree print depend on them.
// The low transfer buffer of the DOS file calls: file data moves through it
// in chunks of at most this size.
constexpr uint32_t dos_buffer_size = transfer_buffer_size;
// The scratch string: a string header and 255 characters with their NUL.
constexpr uint32_t scratch_string_size = sizeof(StringHeader) + 256;
// The video state record that int 10h function 1Bh fills (64 bytes), with
// room to spare.
constexpr uint32_t video_state_size = 128;
// The help file's index (read whole at start-up) and one page of its text.
constexpr uint32_t help_index_size = 37000;
constexpr uint32_t help_page_size = 4096;
// The cross-reference records (5000 of 10 bytes) and its two indexes.
constexpr uint32_t crossref_words_size = 50000;
constexpr uint32_t crossref_index_size = 20000;
// One record per nesting level of load files.
constexpr uint32_t load_file_records_size = load_files_max * sizeof(LoadFileRecord);
// The automatic words of one definition: 24 entries of 44 bytes.
constexpr uint32_t auto_word_table_size = 1056;
// A load file's text: its buffer's characters and a NUL.
constexpr uint32_t load_buffer_size = load_buffer_chars + 1;
// The editor's two work areas.
constexpr uint32_t editor_work1_size = 8192;
constexpr uint32_t editor_work2_size = 16384;
static_assert(scratch_string_size == 272 && load_file_records_size == 440 && load_buffer_size == 8448);

const char help_file_name[] = "\\KALVO\\KALVO.HLP";
const char keyboard_file_name[] = "\\KALVO\\KB_US.KKB";

StartupSettings settings;

void init_string(uint32_t body_block, uint32_t max_length) {
    auto* header = reinterpret_cast<StringHeader*>(uintptr_t(body_block));
    *header = {0, max_length, -1, 0, 0};
    reinterpret_cast<char*>(header + 1)[0] = 0;
}

// Each thread's three stacks, each between guard pages, so that an overrun
// from compiled code faults before it writes anything outside its stack.
void place_stacks() {
    static_assert(max_threads == platform::arena_threads);
    using platform::StackKind;
    for (int t = 0; t < max_threads; ++t) {
        sys.ReturnStackTop[t] = platform::arena_stack_top(t, StackKind::machine, return_stack_size);
        sys.ParamStackTop[t] = platform::arena_stack_top(t, StackKind::parameter, param_stack_size);
        sys.SecondStackTop[t] = platform::arena_stack_top(t, StackKind::second, second_stack_size);
        sys.SecondStackPtr[t] = sys.SecondStackTop[t];
    }
    sys.ForthReturnSp = sys.ReturnStackTop[0];
    sys.ForthParamSp = sys.ParamStackTop[0];
}

void allocate_low_areas() {
    sys.DosBuffer = allocate_low(dos_buffer_size, 1);
    // The stacks themselves live between guard pages (place_stacks); their
    // blocks are still taken here so that every free amount comes out as
    // the areas' sizes say.
    for (int t = 0; t < max_threads; ++t) allocate_low(return_stack_size, 2);
    place_stacks();
    sys.ScratchString = allocate_low(scratch_string_size, 3);
    init_string(sys.ScratchString, 255);
    sys.VideoStateBuffer = allocate_low(video_state_size, 4);
}

#if !KALVO_RUNTIME_EDITION
[[noreturn]] void help_file_invalid() {
    bios_print("\r\nFile \\KALVO\\KALVO.HLP not found or invalid.\r\n");
    leave_program(1);
}

void open_help_file() {
    constexpr uint8_t read_only = 0x00;
    FileResult opened = file_open(help_file_name, read_only);
    if (opened.carry) help_file_invalid();
    sys.HelpHandle = uint16_t(opened.value);
    sys.HelpIndex = allocate_any(help_index_size, 2);
    FileResult got = file_read(sys.HelpHandle, reinterpret_cast<void*>(uintptr_t(sys.HelpIndex)), help_index_size);
    if (got.carry || got.value != help_index_size) help_file_invalid();
    sys.HelpPage = allocate_any(help_page_size, 3);
}
#endif

void allocate_stacks_and_tables() {
    sys.DefWord = uint32_t(-1);
    for (int t = 0; t < max_threads; ++t) allocate_any(param_stack_size, 9);
    for (int t = 0; t < max_threads; ++t) allocate_any(second_stack_size, 10);
    sys.LoadFiles = allocate_any(load_file_records_size, 10);
    sys.DdirArea = allocate_any(ddir_area_size, 12);
    sys.DdirUsed = 0;
    sys.DdirFreeList = uint32_t(-1);
    sys.AutoWordTable = allocate_any(auto_word_table_size, 13);
}

// The text buffers of the load files: every edition loads source files,
// only a turnkey application does not.
void allocate_load_buffers() {
    for (int i = 0; i < load_files_max; ++i) sys.LoadBuffers[i] = allocate_any(load_buffer_size, 14);
}

#if !KALVO_RUNTIME_EDITION
void allocate_development_areas() {
    sys.CrossRefWords = allocate_any(crossref_words_size, 66);
    sys.CrossRefIndex1 = allocate_any(crossref_index_size, 7);
    sys.CrossRefIndex2 = allocate_any(crossref_index_size, 8);
    install_cross_reference_index();
}

void allocate_editor_areas() {
    sys.EditorBufferSize = settings.editor_size;
    sys.EditorBuffers = allocate_high(settings.editor_size, 15);
    sys.ScrapSize = settings.scrap_size;
    sys.Scrap = allocate_any(settings.scrap_size, 16);
    sys.EditorWork1 = allocate_any(editor_work1_size, 17);
    sys.EditorWork2 = allocate_any(editor_work2_size, 18);
    sys.TraceBufferSize = settings.trace_size;
    sys.TraceBuffer = allocate_any(settings.trace_size, 19);
}
#endif

void load_keyboard_layout() {
    uint16_t dos_error = 0;
    switch (load_key_table(keyboard_file_name, dos_error)) {
        case KeyFileStatus::loaded: return;
        // The error routine cannot work before the code dictionary exists:
        // say what is wrong and end.
        case KeyFileStatus::open_failed:
            bios_print("\r\nFile \\KALVO\\KB_US.KKB not found or invalid.\r\n");
            break;
        case KeyFileStatus::bad_format: bios_print("\r\nBad keyboard file format\r\n"); break;
        case KeyFileStatus::name_missing: end_with_invalid_key_file();
    }
    leave_program(1);
}

// Allocates the code and data block, copies the system's code into it and
// lays out the built-in variables.
void place_system() {
    uint32_t size = settings.memory_size == 0xFFFFFFFF ? free_high_memory() : settings.memory_size;
    // The block holds at least the system's own code and variables, or
    // nothing could ever be defined in it. An application's is the saving
    // session's, the code being read back to where it was compiled.
    uint32_t minimum = system_image_size() + builtin_variables_size();
    if (turnkey_flag()) sys.CodeBase = allocate_application_block(minimum, size);
    else sys.CodeBase = allocate_high_at_least(size, minimum, 21);
    sys.CodeHere = 0;
    sys.AreaTop = sys.CodeBase + size;
    sys.DataUsed = 0;
    sys.RelocDelta = sys.CodeBase - system_image_address();
    relocate_word_records();
    platform::exceptions_set_entry(relocated(system_routines().exception_entry));
    place_builtin_variables();
    std::memcpy(reinterpret_cast<void*>(uintptr_t(sys.CodeBase)),
                reinterpret_cast<const void*>(uintptr_t(system_image_address())), system_image_size());
    sys.CodeHere = system_image_size();
    sys.SystemCodeEnd = sys.CodeHere;
    sys.DataSystemUsed = sys.DataUsed;
    sys.DdirSystemUsed = sys.DdirUsed;
    variable_cell(var_MaxNbThreads) = max_threads;
}

void init_screen_state() {
    select_page(0);
    reset_marked_strings();
    init_string_variable(var_dir_string, 63);
    init_string_variable(var_null_string, 0);
    init_string_variable(var_LineSep_string, 3);
}

#if !KALVO_RUNTIME_EDITION
void init_editor_settings() {
    variable_cell(var_C_StatusLabels) = 0x70;
    variable_cell(var_C_StatusInfos) = 0x74;
    variable_cell(var_C_NormalText) = 0x1F;
    variable_cell(var_C_SelectedText) = 0x71;
    variable_cell(var_C_NormHelp) = 0x70;
    variable_cell(var_C_AltHelp) = 0x74;
    variable_cell(var_C_KeysHelp) = 0x7E;
    variable_cell(var_DirectVideo) = 0;
    variable_cell(var_UseTab) = -1;
    variable_cell(var_CommentField) = 63;
    variable_cell(var_LinePosAdjust) = 10;
    variable_cell(var_EditKey) = -1;
    variable_cell(var_VideoMode) = -1;
}
#endif

void set_system_flags() {
    variable_cell(var_base) = 10;
    constexpr int32_t black = 0, light_gray = 7;
    variable_cell(var_ScreenBackground) = black * 16 + light_gray;
    variable_cell(var_UpdateCursor) = -1;
    read_screen_geometry();
    sys.ContextVoc = 0;
    sys.CurrentVoc = 0;
    variable_cell(var_DustThreshold) = -1;
    variable_cell(var_ok) = 0;
    variable_cell(var_safe) = 0;
    variable_cell(var_speed) = -1;
    variable_cell(var_optimize) = -1;
    variable_cell(var_iarithoverflow) = 0;
    variable_cell(var_chat) = 0;
    variable_cell(var_redefinitions) = -1;
    variable_cell(var_language) = 0;
}

// The BIOS event wait, armed for 0xFFFFFFFF microseconds with the completion
// flag at 0040:0098, keeps the event-wait count at 0040:009C counting.
void arm_event_wait() {
    platform::RegImage r;
    r.eax = 0x8300;
    r.ecx = 0xFFFF;
    r.edx = 0xFFFF;
    r.es = 0x0040;
    r.ebx = 0x0098;
    platform::bios_int15(r);
}

void init_system_stacks() {
    for (int t = 0; t < max_threads; ++t) {
        sys.SystemStackTop[t] = uint32_t(uintptr_t(system_stacks[t] + system_stack_size));
        sys.SystemSp[t] = sys.SystemStackTop[t];
    }
}

}  // namespace

void start_system() {
    std::memset(&sys, 0, sizeof sys);
    settings = StartupSettings{};
    install_error_routine();
    install_data_dictionary();
    init_system_stacks();
    generate_system_code();
    build_dictionary_templates();
    build_data_template();
    name_builtin_variable_records();

    bool dev = !turnkey_flag() && !KALVO_RUNTIME_EDITION;
    if (!turnkey_flag()) read_options(settings);
    allocate_low_areas();
#if !KALVO_RUNTIME_EDITION
    if (dev) open_help_file();
#endif
    install_vocabularies();
    install_word_records();
#if !KALVO_RUNTIME_EDITION
    if (dev) {
        allocate_development_areas();
        set_builtin_code_sizes();
    }
#endif
    allocate_stacks_and_tables();
    if (!turnkey_flag()) allocate_load_buffers();
#if !KALVO_RUNTIME_EDITION
    if (dev) allocate_editor_areas();
#endif
    load_keyboard_layout();
    place_system();
    keyboard_install();
    init_screen_state();
    graphics_reset();
#if !KALVO_RUNTIME_EDITION
    if (dev) {
        init_editor_settings();
        editor::init_editor();
    }
#endif
    set_system_flags();
    arm_event_wait();
    optimiser_install(settings.optimise);
    (void)dev;
}

void system_entry() {
    start_system();
    restart_on_system_stack(&quit);
}

}  // namespace kalvo

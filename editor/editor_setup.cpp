/*
 * Holds the editor-active flag on while the default dialogs and the buffers are set up, then
 * clears it.
 */
#include "editor/editor_setup.h"

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "kernel/system_vars.h"

namespace kalvo::editor {

void init_editor() {
    sys.EditorActive = flag_on;
    install_default_dialogs();
    init_editor_buffers();
    sys.EditorActive = 0;
}

}  // namespace kalvo::editor

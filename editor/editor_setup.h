// The editor's start-up: the dialogs of the status line, the forty empty
// buffers. Start-up calls it once in the development edition.
#pragma once

namespace kalvo::editor {

void init_editor();

}  // namespace kalvo::editor

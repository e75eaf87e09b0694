// The root vocabulary's words over the editor's buffers.
#pragma once

namespace kalvo {

// load ( -- ): "load on the main file, the file of buffer 1 (index 0),
// named as the buffer holds it: completed when it was loaded, so a later
// dir$ does not send it to another file. Error 87 when it has none.
void word_load_main_file();

// ed ( -- ): the editor on the current buffer, Ctrl-Break held off; left
// with Save-Quit-Load, load follows.
void word_ed();

}  // namespace kalvo

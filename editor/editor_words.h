// The root vocabulary's words over the editor's buffers.
#pragma once

namespace kalvo {

// load ( -- ): "load on the main file, the file of buffer 1 (index 0);
// error 87 when it has none.
void word_load_main_file();

}  // namespace kalvo

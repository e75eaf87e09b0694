// Reading a source file into the current buffer. The file is read one line
// at a time, 135 bytes at most after an absolute seek; a line may hold 132
// characters once its TABs are expanded to the next multiple of 8, and ends
// with CR LF (the last line may end with the file). A line that is too
// long, a CR without its LF or a byte below 0x20 other than TAB ends the
// reading with its message.
#pragma once

namespace kalvo::editor {

enum class LoadResult {
    loaded,   // the whole file is in the buffer
    stopped,  // a faulty line ended the reading: the lines before it are in
              // the buffer, which has no file name (its text is not the file's)
    refused,  // nothing changed: a bad name, a file open twice, a DOS error
};

// Loads the file named typed (completed by the rule of "load) into the
// current buffer. interactive: typed at the prompt (the word references of
// the file are then refreshed).
LoadResult load_file(const char* typed, bool interactive);

// Ctrl+L: confirms the loss of a modified text, asks "Load which file ? "
// and loads it.
void load_file_command();

}  // namespace kalvo::editor

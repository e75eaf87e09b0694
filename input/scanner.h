// The token scanner over the line being interpreted. ParsePos points at the
// byte before the next one to scan; tokens are cut in place (the blank after
// each becomes a NUL), so a word can read the name that follows it on the
// same line.
//
// Every line ends with two NULs (a console line gets its second one from the
// interpreter, a load-file line has its CR LF turned into them, or its lone LF
// and the next line's first byte, given back before that line), so that the
// scan after a token that ran to the end of the line stops at the second.
#pragma once

namespace kalvo {

// Starts scanning line, whose text is followed by two NULs.
void start_line(char* line);

// The next blank-delimited name of the current line, cut in place, or
// nullptr at the end of the line.
char* next_token();

// parse-name: like next_token, but raises error 21 when the line has none.
char* parse_name();

// The final NUL of the line being interpreted (words that scan the line
// themselves, such as the string literal, stop there).
char* current_line_end();

}  // namespace kalvo

// The kernel's own words: version and edition queries, the command line,
// memory figures. Machine-code generators and C++ bodies for the table.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_turnkey_query(SystemAsm& a);   // ?turnkey
void gen_kalvo_version(SystemAsm& a);   // KalvoVersion ( -- 0 49 0 )
void gen_kalvo_date(SystemAsm& a);      // KalvoDate ( -- 1996 18 4 )
void gen_memfree(SystemAsm& a);         // memfree
void gen_max_nb_threads(SystemAsm& a);  // MaxNbThreads: the value of record 0

void word_cmdargs_count();   // #cmdargs
void word_cmdargs_string();  // cmdargs$

// The arguments of the command tail, split at runs of blanks.
int command_argument_count();
// Copies argument n (from 0) into out (at most out_size - 1 characters);
// returns its length, or -1 when there is no such argument.
int command_argument(int n, char* out, int out_size);

}  // namespace kalvo

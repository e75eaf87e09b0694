// The system's errors in one list: number (as the development edition
// numbers them), name, editions, message. The error numbers and both
// editions' message tables are derived from it.
//
// Editions: `both`, or `dev` for the four messages of features that the
// runtime edition leaves out (its table lacks them and numbers the rest
// consecutively). Processor exceptions 0..15 are errors 2..17. The
// messages are in English, the only language there is; their spelling is
// the system's own and is kept as it is.
#pragma once

// clang-format off
#define KALVO_ERROR_LIST(X) \
    X(1, ctrl_break, both, "Ctrl-Break.") \
    X(2, division, both, "Division by zero or quotient too large (not 32-bits)") \
    X(3, int1, both, "Interrupt 1 (step by step)") \
    X(4, nmi, both, "Interrupt 2 (NMI, memory error)") \
    X(5, breakpoint, both, "Interrupt 3 (break stop)") \
    X(6, overflow, both, "Integer arithmetic overflow") \
    X(7, memory, both, "Memory exception") \
    X(8, illegal_opcode, both, "Illegal 386 code operation") \
    X(9, int7, both, "Interrupt 7 (arith coprocessor not available)") \
    X(10, int8, both, "Interrupt 8") \
    X(11, int9, both, "Interrupt 9") \
    X(12, int_a, both, "Interrupt A") \
    X(13, int_b, both, "Interrupt B") \
    X(14, stack_fault, both, "Interrupt C (Stack error)") \
    X(15, int_d, both, "Interrupt D") \
    X(16, int_e, both, "Interrupt E") \
    X(17, int_f, both, "Interrupt F") \
    X(18, bad_keyboard_file, both, "Bad keyboard file format") \
    X(19, help_file_missing, both, "File '\\KALVO\\KALVO.HLP' not found") \
    X(20, word_not_found, both, "Word not found and not a number") \
    X(21, no_word_name, both, "No word name was specified") \
    X(22, invalid_word_name, both, "Invalid word name") \
    X(23, cannot_redefine_word, both, "Cannot redefine a word") \
    X(24, cannot_redefine_number, both, "Cannot redefine a number") \
    X(25, bad_brackets, both, "Bad use of [ ... ]") \
    X(26, not_compiling, both, "System must be in compile state, not execute state") \
    X(27, not_executing, both, "System must be in execute state, not compile state") \
    X(28, loaded_file, both, "Cannot be compiled from a loaded file") \
    X(29, still_compiling, both, "Still in compile state (missing ;)") \
    X(30, run_time_compiled, both, "Run time words can't be compiled inside user definitions") \
    X(31, run_time_executed, both, "Run time words can't be run in execute state") \
    X(32, not_compilable, both, "This system word can't be compiled inside user definitions") \
    X(33, compile_not_immediate, both, "'COMPILE' can be used only with immediate words") \
    X(34, build_twice, both, "'BUILD>' has been already called") \
    X(35, does_twice, both, "'DOES>' has been already called") \
    X(36, allot_twice, both, "'ALLOT' has been already called") \
    X(37, build_not_first, both, "'BUILD>' must be the 1st definition compiled") \
    X(38, build_missing, both, "'BUILD>' not called beforehand") \
    X(39, does_missing, both, "'DOES>' not called beforehand") \
    X(40, allot_missing, both, "'ALLOT' not called beforehand") \
    X(41, build_allot_does, both, "'BUILD> ... ALLOT ... DOES>' construction is incorrect") \
    X(42, allotmore, both, "'ALLOTMORE' can be used only after ALLOT (non dynamic)") \
    X(43, allot_failed, both, "Allot failed: out of memory") \
    X(44, data_table_full, both, "Data allocation table full") \
    X(45, dynamic_twice, both, "DYNAMIC word already called") \
    X(46, alloc_twice, both, "ALLOC word already called") \
    X(47, dynamic_not_allocated, both, "Dynamic variable not allocated") \
    X(48, dynamic_allocated, both, "Dynamic variable already allocated") \
    X(49, not_dynamic, both, "Try to allocate a not dynamic variable") \
    X(50, hex_open, both, "[[ mode already open") \
    X(51, hex_not_open, both, "[[ mode not open") \
    X(52, hex_not_closed, both, "[[ mode is not closed") \
    X(53, hex_number, both, "Not a valid hexadecimal number in [[ ]] mode") \
    X(54, auto_defined, both, "Automatic word already defined") \
    X(55, auto_too_many, both, "Too many automatic words defined") \
    X(56, auto_unused, both, "Automatic word defined but bot used ") \
    X(57, bad_right_comment, both, "Bad right comment sign (lacks left sign: ')')") \
    X(58, end_quote, both, "End quote lacking (\")") \
    X(59, file_not_found, both, "DOS filesystem -> File not found") \
    X(60, path_not_found, both, "DOS filesystem -> Path not found") \
    X(61, too_many_files, both, "DOS filesystem -> Too many open files") \
    X(62, access_denied, both, "DOS filesystem -> Access denied") \
    X(63, begin_missing, both, "'BEGIN' not called beforehand") \
    X(64, if_missing, both, "'IF' not called beforehand") \
    X(65, times_missing, both, "'TIMES' not called beforehand") \
    X(66, do_missing, both, "'DO' not called beforehand") \
    X(67, make_missing, both, "''MAKE' not called beforehand") \
    X(68, while_missing, both, "'WHILE' not called beforehand") \
    X(69, case_missing, both, "'CASE' not called beforehand") \
    X(70, of_missing, both, "'OF' not called beforehand") \
    X(71, too_many_exits, both, "Too many EXIT into a colon definition") \
    X(72, too_many_structures, both, "Too many nested control structures") \
    X(73, begin_open, both, "BEGIN... structure not ended") \
    X(74, while_open, both, "BEGIN...WHILE...REPEAT structure not endded") \
    X(75, if_open, both, "IF...ELSE...ENDIF structure not ended") \
    X(76, times_open, both, "TIMES...ENDTIMES structure not ended") \
    X(77, too_many_loops, both, "Too many nested loops control structures") \
    X(78, do_open, both, "DO...ENDDO structure not ended") \
    X(79, make_open, both, "MAKE...ENDMAKE structure not ended") \
    X(80, when_open, both, "DO...(NOT)WHEN...ENDDO or LOOP...(NOT)WHEN...ENDLOOP structure not ended") \
    X(81, bad_loop_index, both, "Bad loop indice") \
    X(82, case_open, both, "CASE...ENDCASE structure not ended") \
    X(83, too_many_cases, both, "Too many nested cases control structures") \
    X(84, of_open, both, "CASE...OF..ENDOF...ENDCASE structure not ended") \
    X(85, loc_twice, both, "nLOC (0LOC, 1LOC, 2LOC or 3LOC) already called") \
    X(86, loc_missing, both, "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand") \
    X(87, no_main_file, dev, "QUILLET main file not specified") \
    X(88, word_as_vocabulary, both, "Already defined as word, cannot be redefined as vocabulary") \
    X(89, already_vocabulary, both, "Already defined as vocabulary") \
    X(90, vocabulary_table_full, both, "Vocabulary table full") \
    X(91, word_not_defined, both, "Word not defined") \
    X(92, word_used, both, "Word is used, can't be forgotten") \
    X(93, cannot_forget, both, "This word can't be forgotten") \
    X(94, vocabulary_not_son, both, "This vocabulary can't be forgotten (not son of context)") \
    X(95, no_help_user_word, dev, "No help available on user words") \
    X(96, no_help_word, dev, "Help not available for this word") \
    X(97, stack_underflow, both, "Stack -> underflow") \
    X(98, stack_overflow, both, "Stack -> overflow") \
    X(99, second_underflow, both, "Second stack -> underflow") \
    X(100, second_overflow, both, "Second stack -> overflow") \
    X(101, hold_outside, both, "HOLD must be called inside <# ... #>") \
    X(102, bad_header, dev, "Invalid word header, can't update callers/calleds") \
    X(103, enought_constant, both, "An integer constant must be compiled before ?ENOUGHT") \
    X(104, bad_array_index, both, "Bad array indice") \
    X(105, constant_range, both, "Constant integer out of range") \
    X(106, deferred_not_set, both, "Deferred word not set (pointer to ?)") \
    X(107, not_a_string, both, "Not a string (invalid string header)") \
    X(108, not_fixed_string, both, "Not a fixed string") \
    X(109, not_dynamic_string, both, "Not a dynamic string") \
    X(110, bad_hex_in_string, both, "Invalid hexadecimal number given in a string (\\xx)") \
    X(111, string_overflow, both, "String overflow") \
    X(112, copy_after_end, both, "Copy after the end of the destination string") \
    X(113, dynamic_string_auto, both, "A dynamic string cannot be created as automatic") \
    X(114, dynamic_string_alloc, both, "A dynamic string cannot be used with the words DYNAMIC / ALLOC / FREE") \
    X(115, dynamic_string_use, both, "You cannot use a dynamic string with this definition") \
    X(116, save_exe_missing, both, "SAVE.EXE -> KALVO.EXE file not found") \
    X(117, nothing_to_save, both, "SAVE.EXE -> Nothing to save !") \
    X(118, graphics_not_set, both, "Graphics mode not set") \
    X(119, invalid_parameters, both, "Invalid parameters") \
    X(120, sprite_length, both, "SPRITE -> Invalid defining string length (not equal to sprite width)") \
    X(121, sprite_character, both, "SPRITE -> Character not defined") \
    X(122, not_a_sprite, both, "SPRITE -> Not a sprite") \
    X(123, sprite_not_initialized, both, "SPRITE -> Not initialized") \
    X(124, not_implemented, both, "Sorry, this function is not yet implemented. Next release...")
// clang-format on

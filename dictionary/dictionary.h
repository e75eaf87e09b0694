// The operations on the dictionary's records: finding words and vocabularies
// by name, creating word headers and vocabularies, forgetting, and finding
// the word that owns a code address.
//
// Search order: a chain, not a list. It starts at ContextVoc and follows the
// Father links to the root; new words go into CurrentVoc, which need not be
// on the chain. Names compare without regard to the case of a..z and must
// match in full length.
//
// Every function that checks raises its error before it changes anything
// (forget excepted: words already forgotten stay forgotten).
#pragma once
#include <cstdint>

namespace kalvo {

struct WordRecord;

constexpr int32_t no_record = -1;

// Case-insensitive for a..z only; every other byte compares exactly.
bool names_equal(const char* a, const char* b);

// find-word along the search order from ContextVoc, newest word first in
// each vocabulary; smudged words are skipped.
bool find_word(const char* name, uint32_t& code, uint32_t& word_offset);

// find-vocabulary: a vocabulary is visible by name when its father lies on
// the search-order chain, or when it is the root.
bool find_vocabulary(const char* name, uint32_t& voc_offset);

// A new name: valid (22), no word of that name unless ?redefinitions is on
// (23), no vocabulary of that name (89).
void check_new_name(const char* name);

// create-header for the next name of the input line (parse-name), with every
// check; returns the new record's offset.
uint32_t create_header();
// The same for a name already read (the checks after reading it).
uint32_t create_header_named(const char* name);

// vocabulary's steps after reading the name: errors 88, 89, 90, 22; the new
// vocabulary is a son of CurrentVoc. Returns its offset.
uint32_t create_vocabulary(const char* name);

// Forgets every word record from the newest back to and including
// word_offset, whatever vocabulary each belongs to. A used word stops it
// with error 92 (those already forgotten stay forgotten); a System word with
// error 93.
void forget_from(uint32_t word_offset);

// forget for a vocabulary: its father must be ContextVoc (error 94); it and
// its descendants go with all their words.
void forget_vocabulary(uint32_t voc_offset);

// forget's steps for a name already read: a word, else a visible
// vocabulary, else nothing.
void forget_name(const char* name);

// The record whose code contains address (Code <= address <= CodeEnd), in
// storage order, skipping records with an empty name; or -1.
int32_t word_containing(uint32_t address);

// LastWord of CurrentVoc (-1 when it is empty).
uint32_t newest_word_of_current();

// The definition being compiled: the word record named by DefWord while it
// carries Smudge, else nullptr.
WordRecord* open_definition();

// What other parts of the system do when words are forgotten; a null member
// is skipped. Set by the data dictionary and the cross-reference index.
struct ForgetServices {
    void (*dust)();               // compacts the Data Dict Area
    void (*release_automatic)();  // gives back the automatic data blocks
    void (*release_word)(uint32_t word_offset);  // its data records and outgoing references
};
void set_forget_services(const ForgetServices& services);

// The cross-reference index's part in taking a word away: the word's own
// references go, and the Uses of the words they name fall with them. Null:
// nothing to do.
void set_forget_references(void (*release_references)(uint32_t word_offset));

}  // namespace kalvo

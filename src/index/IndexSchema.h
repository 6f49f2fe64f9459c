// The index file's tables and format version, shared by the builder and the reader.
#pragma once

namespace partindex {

// Raised whenever the tables or what they hold change: an index of another version is rebuilt.
inline constexpr int kIndexFormatVersion = 2;

// Every part of the catalogue at its position: the parts some group's search lists (`listed`:
// they have an OEM list and a group to jump to) first, then the others, each by vendor name, code
// and Part_ID, the order of the look-up's rows. The position is the rowid of the full-text tables
// too, so that their matches come out in that order and a listed match is one at most
// meta.listed. The full-text tables hold trigrams with their places (an exact test of a word as
// a phrase) and no copy of the texts: the code, and LookupName and LookupDescription joined by a
// line break, with ASCII letters in upper case, as LIKE compares them with a pattern of capitals.
// The tokens of that name text (see ForEachToken) are in name_token with their postings, the
// positions whose text holds them, and in token_words as trigrams: a word leads to the tokens that
// hold it and through their postings to the texts, reading a few short lists where a phrase of the
// word's trigrams over every text reads the long lists of its common trigrams.
inline constexpr const char *kIndexSchema[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID",
    "CREATE TABLE part (pos INTEGER PRIMARY KEY, part_id INTEGER NOT NULL, listed INTEGER NOT "
    "NULL, vendor_id INTEGER NOT NULL, vendor TEXT NOT NULL, group_id INTEGER NOT NULL, "
    "group_name TEXT NOT NULL, groups TEXT NOT NULL, code TEXT NOT NULL, name TEXT NOT NULL, "
    "eng_name TEXT NOT NULL)",
    "CREATE TABLE code_key (key TEXT NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY (key, pos)) "
    "WITHOUT ROWID",
    "CREATE TABLE oem_key (key TEXT NOT NULL, pos INTEGER NOT NULL, written TEXT NOT NULL, "
    "PRIMARY KEY (key, pos, written)) WITHOUT ROWID",
    "CREATE VIRTUAL TABLE code_words USING fts5(code_u, content='', columnsize=0, "
    "tokenize='trigram case_sensitive 1')",
    "CREATE VIRTUAL TABLE name_words USING fts5(words_u, content='', columnsize=0, "
    "tokenize='trigram case_sensitive 1')",
    "CREATE TABLE name_token (id INTEGER PRIMARY KEY, token TEXT NOT NULL, postings BLOB NOT "
    "NULL)",
    "CREATE VIRTUAL TABLE token_words USING fts5(token_u, content='', columnsize=0, "
    "tokenize='trigram case_sensitive 1')",
};

} // namespace partindex

#pragma once
// The name words of controller objects: the built-in words (ids 0..50) and the
// controller's own user words (ids 128..255).
#include <QString>
#include <cstddef>
#include <functional>

constexpr unsigned DictSize = 51;
constexpr size_t kUserWordBytes = 48;  // one user word, UTF-8, zero-terminated

extern const char* const RDict[DictSize];

// The user word at index 0..127 (the word of id 128 + index): a buffer of at most
// kUserWordBytes, or null when there is none.
using UserWordLookup = std::function<const char*(unsigned index)>;

// The word of a word id: 0 and the word for a built-in or user id; 1 and the output
// untouched for ids 51..127 and above 255.
int get_WordByID(unsigned ID, const UserWordLookup& userWord, QString& str);
// The same into a buffer of `size` bytes; the word is cut at a character boundary to fit.
int get_WordByID(unsigned ID, const UserWordLookup& userWord, char* str, size_t size);

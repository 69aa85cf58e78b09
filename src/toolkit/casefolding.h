#pragma once
// Unicode's simple case folding: the one code point a code point folds
// to (itself where it has no other), as CaseFolding.txt's C and S entries
// give it. The table is made by tools/make-casefolding.py.

#include <string>
#include <string_view>

char32_t foldCase(char32_t code);

// UTF-8 text as UTF-16 code units with each code point case folded, for
// comparing texts with letter case ignored as Qt compares them. A byte
// that is not part of valid UTF-8 counts as the lone surrogate
// U+DC00 + byte, as the Linux program shows such a name.
std::u16string foldedText(std::string_view text);

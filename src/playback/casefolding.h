#pragma once
// Unicode's simple case folding: the one code point a code point folds
// to (itself where it has no other), as CaseFolding.txt's C and S entries
// give it. The table is made by tools/make-casefolding.py.

char32_t foldCase(char32_t code);

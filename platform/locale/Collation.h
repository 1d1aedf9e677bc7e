// Comparison of texts "by the system locale". The program was written for a
// Japanese system, so the collation is always Japanese, whatever locale the
// user runs, and sorting never depends on the desktop's language settings.
#pragma once

// Compares two code page 932 texts by the Japanese collation: -1 when a sorts
// before b, 0 when they are the same text, 1 when after. A null text is
// empty. Unlike CompareStringA it never fails.
int CompareStringJapanese(const char* a, const char* b);

#include "platform/locale/Collation.h"

#include "platform/text/QtText.h"

#include <QCollator>
#include <QLocale>

namespace {

// A collator keeps working state between calls, so each thread has its own.
const QCollator& JapaneseCollator()
{
    thread_local const QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    return collator;
}

} // namespace

int CompareStringJapanese(const char* a, const char* b)
{
    const QString left = ToQString(a);
    const QString right = ToQString(b);
    int order = JapaneseCollator().compare(left, right);
    // The collator holds hiragana and katakana of one sound equal; the
    // system's comparison told them apart, hiragana first, as their code
    // points do.
    if (order == 0)
        order = QString::compare(left, right, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

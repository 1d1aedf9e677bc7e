// The help page laid out beside the program names the commands as the
// program shows them: every name it quotes in 「」 is the text of a menu, a
// menu item or a toolbar button, so that a user finds what the page
// describes.
#include "platform/text/QtText.h"
#include "resources/QuibelResources.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// A menu text as the user reads it: without its access key, its shortcut
// and the dots of an item that opens a dialog.
QString Shown(QString text)
{
    text = text.section('\t', 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove('&');
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text.trimmed();
}

// The names of the menus, their items and the buttons' tips.
QSet<QString> ProgramNames()
{
    QSet<QString> names;
    for (const auto& [id, entries] : QuibelMenus()) {
        for (const MenuTemplateEntry& entry : entries) {
            if (entry.text)
                names.insert(Shown(ToQString(entry.text)));
        }
    }
    for (const auto& [id, text] : QuibelStringTable()) {
        const QString prompt = ToQString(text);
        if (prompt.contains('\n'))
            names.insert(prompt.section('\n', -1));
    }
    return names;
}

TEST(HelpPageTest, EveryQuotedNameIsOneThatTheProgramShows)
{
    QFile page(QFileInfo(QStringLiteral(QUIBEL_PROGRAM)).absolutePath()
        + QStringLiteral("/help/index.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    const QSet<QString> names = ProgramNames();
    QStringList quoted;
    QRegularExpressionMatchIterator match
        = QRegularExpression(QString::fromUtf8(u8"「([^」]+)」")).globalMatch(html);
    while (match.hasNext()) {
        const QString name = match.next().captured(1);
        quoted << name;
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
    ASSERT_FALSE(quoted.isEmpty()) << "the page quotes no command";
}

} // namespace

// Qt's own dialogs in the program's language: once Qt's Japanese
// translations are in, the file and colour dialogs that Qt draws itself read
// 開く, 保存 and キャンセル, and the file dialog calls a folder a フォルダ;
// without them they speak English.
#include "platform/locale/QtTranslations.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The texts of the dialog's buttons, their mnemonics left out.
QStringList ButtonTexts(QDialog& dialog)
{
    QStringList texts;
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons())
            texts << button->text().remove('&');
    }
    return texts;
}

QStringList FileDialogButtons(QFileDialog::AcceptMode mode)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    return ButtonTexts(dialog);
}

QStringList ColorDialogButtons()
{
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    return ButtonTexts(dialog);
}

bool HasButton(const QStringList& texts, const char* utf8)
{
    const QString wanted = QString::fromUtf8(utf8);
    for (const QString& text : texts) {
        if (text.startsWith(wanted))
            return true;
    }
    return false;
}

TEST(QtTranslationsTest, QtsOwnDialogsReadJapanese)
{
    EXPECT_TRUE(HasButton(FileDialogButtons(QFileDialog::AcceptOpen), "Open"));

    QTranslator* translator = InstallQtTranslations();
    ASSERT_NE(translator, nullptr) << "Qt's Japanese translations are missing: "
                                      "tools/install-deps.sh installs qt6-translations-l10n";
    const QStringList open = FileDialogButtons(QFileDialog::AcceptOpen);
    const QStringList save = FileDialogButtons(QFileDialog::AcceptSave);
    const QStringList colour = ColorDialogButtons();
    // The type column of the file dialog's list says what a folder is.
    const QString folderType = QFileIconProvider().type(QFileInfo(QDir::tempPath()));
    QCoreApplication::removeTranslator(translator);
    delete translator;

    EXPECT_TRUE(HasButton(open, u8"開く")) << open.join('|').toStdString();
    EXPECT_TRUE(HasButton(open, u8"キャンセル")) << open.join('|').toStdString();
    EXPECT_TRUE(HasButton(save, u8"保存")) << save.join('|').toStdString();
    EXPECT_TRUE(HasButton(save, u8"キャンセル")) << save.join('|').toStdString();
    EXPECT_TRUE(HasButton(colour, u8"キャンセル")) << colour.join('|').toStdString();
    EXPECT_EQ(folderType.toStdString(), u8"フォルダ");
}

} // namespace

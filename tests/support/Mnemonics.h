// A label with a mnemonic ("(&O)") stands for its control: without a buddy
// Qt shows the "&" as it is and the letter reaches nothing.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testui {

// The texts of the window's labels that carry a mnemonic but no control.
inline QStringList LabelsWithoutTheirControl(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        QString text = label->text();
        text.remove(QStringLiteral("&&"));
        if (text.contains(u'&') && !label->buddy())
            texts << label->text();
    }
    return texts;
}

} // namespace testui

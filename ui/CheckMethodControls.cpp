/*
 * Creates the request radios and judgement boxes as child widgets, keeps them in QPointer fields
 * that become null when a widget is deleted, and converts between them and a method value through
 * the shared check-flag routines. Those routines take CCheckButton wrappers, built anew on each
 * GetMethod and SetMethod call from the current pointers. A wrapper over a null pointer reads as
 * unchecked and disabled, and ignores SetCheck.
 */
#include "ui/CheckMethodControls.h"

#include "document/EditingFunctions.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sets the control id so dialog code can find the button by it.
template <typename Button> Button* MakeButton(QWidget* parent, int id, const char* text)
{
    auto* button = new Button(ToQString(text), parent);
    ::SetDlgCtrlID(button, id);
    return button;
}

} // namespace

int CCheckButton::GetCheck() const
{
    return m_button && m_button->isChecked() ? 1 : 0;
}

void CCheckButton::SetCheck(int check)
{
    if (m_button)
        m_button->setChecked(check != 0);
}

BOOL CCheckButton::IsWindowEnabled() const
{
    return m_button && m_button->isEnabled();
}

QGroupBox* CCheckMethodControls::CreateRequestGroup(QWidget* page, const char* title)
{
    auto* group = new QGroupBox(ToQString(title), page);
    auto* layout = new QVBoxLayout(group);
    auto* radios = new QButtonGroup(group);
    both = MakeButton<QRadioButton>(group, IDC_CHECK_REQUEST_BOTH, "指定なし");
    head = MakeButton<QRadioButton>(group, IDC_CHECK_REQUEST_HEAD, "HEADリクエストのみ");
    get = MakeButton<QRadioButton>(group, IDC_CHECK_REQUEST_GET, "GETリクエストのみ");
    // All three join one QButtonGroup, so checking one radio unchecks the other two.
    for (QRadioButton* radio : {both.data(), head.data(), get.data()}) {
        radios->addButton(radio);
        layout->addWidget(radio);
    }
    return group;
}

void CCheckMethodControls::CreateJudgeBoxes(QWidget* parent, bool withRegex)
{
    date = MakeButton<QCheckBox>(parent, IDC_CHECK_JUDGE_DATE, "日付による判定");
    size = MakeButton<QCheckBox>(parent, IDC_CHECK_JUDGE_SIZE, "サイズの変化による判定");
    // Without withRegex the regex pointer stays null, and GetMethod and SetMethod pass no
    // expression box to the routines.
    if (withRegex)
        regex = MakeButton<QCheckBox>(parent, IDC_CHECK_JUDGE_REGEX, "正規表現による判定");
}

std::int32_t CCheckMethodControls::GetMethod() const
{
    CCheckButton radios[] {CCheckButton(both), CCheckButton(head), CCheckButton(get)};
    CCheckButton boxes[] {CCheckButton(date), CCheckButton(size), CCheckButton(regex)};
    return GetRequestMethodFromButtons(&radios[0], &radios[1], &radios[2])
        | GetJudgeFlagsFromButtons(&boxes[0], &boxes[1], regex ? &boxes[2] : nullptr);
}

void CCheckMethodControls::SetMethod(std::int32_t method)
{
    CCheckButton radios[] {CCheckButton(both), CCheckButton(head), CCheckButton(get)};
    CCheckButton boxes[] {CCheckButton(date), CCheckButton(size), CCheckButton(regex)};
    SetRequestMethodButtons(method, &radios[0], &radios[1], &radios[2]);
    SetJudgeFlagButtons(method, &boxes[0], &boxes[1], regex ? &boxes[2] : nullptr);
}

void CCheckMethodControls::EnableJudgements()
{
    // Each existing box is enabled first, so a box disabled by an earlier HEAD choice comes back
    // once another request is chosen.
    for (QCheckBox* box : {date.data(), size.data(), regex.data()}) {
        if (box)
            box->setEnabled(true);
    }
    if (regex && head && head->isChecked())
        regex->setEnabled(false);
}

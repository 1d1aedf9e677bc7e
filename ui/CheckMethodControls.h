// The check-flag controls that the check option page and the node's check
// page share: three radio buttons for the request and the boxes of the
// judgements, read and written as the node attribute Method is.
#pragma once

#include "platform/WinTypes.h"

#include <QPointer>

#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QWidget;

constexpr int IDC_CHECK_REQUEST_BOTH = 1066;
constexpr int IDC_CHECK_REQUEST_HEAD = 1067;
constexpr int IDC_CHECK_REQUEST_GET = 1068;
constexpr int IDC_CHECK_JUDGE_DATE = 1069;
constexpr int IDC_CHECK_JUDGE_SIZE = 1017;
constexpr int IDC_CHECK_JUDGE_REGEX = 1070;

// A check box or radio button as the shared check-flag routines ask it.
class CCheckButton
{
public:
    explicit CCheckButton(QAbstractButton* button)
        : m_button(button)
    {
    }
    int GetCheck() const;
    void SetCheck(int check);
    BOOL IsWindowEnabled() const;

private:
    QAbstractButton* m_button;
};

class CCheckMethodControls
{
public:
    // The request radios in a group box of `page` with the title.
    QGroupBox* CreateRequestGroup(QWidget* page, const char* title);
    // The date and size boxes, and the expression box when asked for, as
    // children of `parent`; the caller lays them out.
    void CreateJudgeBoxes(QWidget* parent, bool withRegex);

    // The request from the radios and the judgements of the boxes that are
    // checked and enabled.
    std::int32_t GetMethod() const;
    void SetMethod(std::int32_t method);

    // Every request allows the judgements, except that a HEAD request alone
    // brings no page text for the expression.
    void EnableJudgements();

    QPointer<QRadioButton> both;
    QPointer<QRadioButton> head;
    QPointer<QRadioButton> get;
    QPointer<QCheckBox> date;
    QPointer<QCheckBox> size;
    QPointer<QCheckBox> regex;
};

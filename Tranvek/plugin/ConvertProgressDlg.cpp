#include "Tranvek/plugin/ConvertProgressDlg.h"

#include "platform/text/Mbcs.h"
#include "platform/text/QtText.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QRect>

#include <algorithm>
#include <string_view>

namespace {

// The run keeps the user-interface thread busy: the window is brought up to
// date this often, not at every step, so that long runs are not slowed.
constexpr qint64 kRefreshMilliseconds = 50;

// Dialog units of the window's font as pixels, the way dialog templates
// place their controls.
QRect DialogRect(const QFontMetrics& metrics, int x, int y, int width, int height)
{
    const int baseX = std::max(1,
        (metrics.horizontalAdvance(
             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            + 26)
            / 52);
    const int baseY = std::max(1, metrics.height());
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

// The label shows the start of a step's text: a step that is a whole file
// on one line would otherwise be laid out whole, for a label a line wide.
std::string_view LabelPart(std::string_view text)
{
    constexpr std::size_t kShownCharacters = 200;
    std::size_t cut = 0;
    for (std::size_t count = 0; cut < text.size() && count < kShownCharacters; ++count)
        cut += Cp932CharLength(text.data() + cut, text.size() - cut);
    return text.substr(0, cut);
}

} // namespace

CConvertProgressDlg::CConvertProgressDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_bar(new QProgressBar(this))
    , m_text(new QLabel(this))
{
    // The designed font is the Japanese UI font at 9 points.
    setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 9));
    const QFontMetrics metrics(font());
    resize(DialogRect(metrics, 0, 0, 187, 45).size());
    m_bar->setObjectName(QString::number(IDC_PROGRESS));
    m_bar->setGeometry(DialogRect(metrics, 7, 24, 173, 14));
    m_bar->setTextVisible(false);
    m_text->setObjectName(QString::number(IDC_TEXT));
    m_text->setGeometry(DialogRect(metrics, 7, 7, 173, 12));
    m_text->setTextFormat(Qt::PlainText);
}

CConvertProgressDlg::~CConvertProgressDlg() = default;

void CConvertProgressDlg::Create()
{
    const QString preparing = ToQString("準備中");
    setWindowTitle(preparing);
    m_text->setText(preparing);
    show();
    Refresh();
}

void CConvertProgressDlg::DestroyWindow()
{
    hide();
}

void CConvertProgressDlg::OnStart(int count)
{
    setWindowTitle(ToQString("変換中"));
    // An empty range would show a busy bar; a run of no steps shows an empty one.
    m_bar->setRange(0, std::max(count, 1));
    m_bar->setValue(0);
    Refresh();
    // The first step's text shows at once.
    m_sinceRefresh.invalidate();
}

void CConvertProgressDlg::OnProgress(const CString& text, int /*position*/)
{
    const bool refresh
        = !m_sinceRefresh.isValid() || m_sinceRefresh.elapsed() >= kRefreshMilliseconds;
    // A bar paints itself at once whenever its value moves a pixel: between
    // two refreshes it only counts, and shows the count at the next one.
    if (!refresh && m_bar->updatesEnabled())
        m_bar->setUpdatesEnabled(false);
    m_bar->setValue(std::min(m_bar->value() + 1, m_bar->maximum()));
    if (!refresh)
        return;
    m_text->setText(ToQString(LabelPart(text.Str())));
    Refresh();
    m_sinceRefresh.start();
}

void CConvertProgressDlg::OnEnd()
{
    // The last count shows with the next painting.
    m_bar->setUpdatesEnabled(true);
}

void CConvertProgressDlg::Refresh()
{
    m_bar->setUpdatesEnabled(true);
    // Paints the window (and whatever else waits to be painted) while the run
    // holds the thread; what the user types or clicks waits for the run's end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

#include "foundation/RegManager.h"

#include "platform/text/Numbers.h"

#include <oniguruma.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace {

// Backtracking steps allowed for one match attempt and for one whole search
// or replace, every match of a global one together. Ordinary patterns over
// whole pages stay far below them; a pattern that backtracks without end
// stops within about a second and counts as no match.
constexpr unsigned long kRetryLimitInMatch = 10'000'000;
constexpr unsigned long kRetryLimitInSearch = 50'000'000;
// The first allowance of one engine search out of the shared budget.
constexpr unsigned long kFirstAllowance = 16;

// The library is initialised once for the process and never ended: ending it
// while another thread compiles or matches would pull its tables away.
void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_SJIS, ONIG_ENCODING_EUC_JP, ONIG_ENCODING_UTF8};
        onig_initialize(encodings, sizeof encodings / sizeof encodings[0]);
    });
}

struct RegionDeleter
{
    void operator()(OnigRegion* region) const { onig_region_free(region, 1); }
};
using RegionPtr = std::unique_ptr<OnigRegion, RegionDeleter>;

struct RegexDeleter
{
    void operator()(regex_t* regex) const { onig_free(regex); }
};
using RegexPtr = std::unique_ptr<regex_t, RegexDeleter>;

struct MatchParamDeleter
{
    void operator()(OnigMatchParam* param) const { onig_free_match_param(param); }
};
using MatchParamPtr = std::unique_ptr<OnigMatchParam, MatchParamDeleter>;

RegionPtr NewRegion()
{
    RegionPtr region(onig_region_new());
    if (!region)
        throw std::bad_alloc();
    return region;
}

MatchParamPtr NewMatchParam()
{
    MatchParamPtr param(onig_new_match_param());
    if (!param)
        throw std::bad_alloc();
    onig_initialize_match_param(param.get());
    onig_set_retry_limit_in_match_of_match_param(param.get(), kRetryLimitInMatch);
    onig_set_retry_limit_in_search_of_match_param(param.get(), kRetryLimitInSearch);
    return param;
}

// The retry budget of one whole search or replace, every match of a global
// one together: the engine's own limit counts each of its calls afresh, so
// a pattern with many matches would get the full allowance for each.
class CRetryBudget
{
public:
    // One engine search from `start`. The engine does not say how many steps
    // a call took: a call gets an allowance that doubles while it runs out,
    // and every allowance given is paid in full, which is never less than
    // the call used. A call starts from half the allowance the previous one
    // needed, so calls of like cost rarely run out twice. A negative result
    // is no match, an engine error or the budget spent.
    int Search(regex_t* regex, const OnigUChar* begin, const OnigUChar* end, const OnigUChar* start,
        OnigRegion* region, OnigMatchParam* param)
    {
        unsigned long allowance = std::min(m_left, std::max(kFirstAllowance, m_lastAllowance / 2));
        for (;;) {
            if (allowance == 0)
                return ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER;
            onig_set_retry_limit_in_search_of_match_param(param, allowance);
            const int result = onig_search_with_param(
                regex, begin, end, start, end, region, ONIG_OPTION_NONE, param);
            m_left -= allowance;
            if (result != ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER) {
                m_lastAllowance = allowance;
                return result;
            }
            allowance = std::min(m_left, allowance * 2);
        }
    }

private:
    unsigned long m_left = kRetryLimitInSearch;
    unsigned long m_lastAllowance = 0;
};

// Oniguruma trusts a text to hold whole characters. A double-byte or UTF-8
// character cut off at the end of a page makes it read up to three bytes past
// the end and report offsets there, so the engine gets a copy followed by
// zero bytes and every offset is kept inside the subject.
constexpr std::size_t kEnginePadding = 8;

std::string EngineText(const std::string& subject)
{
    std::string text;
    text.reserve(subject.size() + kEnginePadding);
    text += subject;
    text.append(kEnginePadding, '\0');
    return text;
}

CRegRegion CopyRegion(const OnigRegion& region, int length)
{
    CRegRegion copy;
    copy.start.assign(region.beg, region.beg + region.num_regs);
    copy.end.assign(region.end, region.end + region.num_regs);
    for (std::vector<int>* offsets : {&copy.start, &copy.end}) {
        for (int& offset : *offsets)
            offset = std::min(offset, length);
    }
    return copy;
}

OnigEncoding ToOnigEncoding(RegEncoding encoding)
{
    switch (encoding) {
    case RegEncoding::EucJP:
        return ONIG_ENCODING_EUC_JP;
    case RegEncoding::Utf8:
        return ONIG_ENCODING_UTF8;
    case RegEncoding::ShiftJIS:
        break;
    }
    return ONIG_ENCODING_SJIS;
}

CRegManager::Options ParseOptions(const char* letters)
{
    CRegManager::Options options {FALSE, FALSE, RegEncoding::ShiftJIS};
    for (const char* p = letters ? letters : ""; *p; ++p) {
        switch (*p) {
        case 'e':
            options.encoding = RegEncoding::EucJP;
            break;
        case 's':
            options.encoding = RegEncoding::ShiftJIS;
            break;
        case 'u':
            options.encoding = RegEncoding::Utf8;
            break;
        case 'i':
            options.ignoreCase = TRUE;
            break;
        case 'g':
            options.global = TRUE;
            break;
        default:
            break;
        }
    }
    return options;
}

const OnigUChar* Bytes(const std::string& text)
{
    return reinterpret_cast<const OnigUChar*>(text.data());
}

// Length of the character that starts with byte b in the encoding.
std::size_t CharLength(RegEncoding encoding, unsigned char b)
{
    switch (encoding) {
    case RegEncoding::Utf8:
        if (b >= 0xC0 && b <= 0xDF)
            return 2;
        if (b >= 0xE0 && b <= 0xEF)
            return 3;
        if (b >= 0xF0 && b <= 0xF7)
            return 4;
        return 1;
    case RegEncoding::EucJP:
        if (b == 0x8F)
            return 3;
        if (b == 0x8E || (b >= 0xA1 && b <= 0xFE))
            return 2;
        return 1;
    case RegEncoding::ShiftJIS:
        break;
    }
    return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
}

bool InRange(const CRegRegion* region, int n)
{
    return region && n >= 0 && n < region->Count();
}

bool Matched(const CRegRegion* region, int n)
{
    return InRange(region, n) && region->start[n] >= 0;
}

std::string GroupText(const std::string& subject, const CRegRegion* region, int n)
{
    if (!Matched(region, n))
        return std::string();
    return subject.substr(static_cast<std::size_t>(region->start[n]),
        static_cast<std::size_t>(region->end[n] - region->start[n]));
}

// Expands "$n", "\n", "$&", "$`", "$'", "$+" and "\\" of a replacement
// format. Only a one-byte "$" or "\" starts a reference, so the second byte
// of a double-byte character is never read as one, not even right after an
// escape character.
std::string ExpandFormat(const std::string& format, const std::string& subject,
    const CRegRegion* region, RegEncoding encoding)
{
    std::string out;
    const std::size_t n = format.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(format[i]);
        std::size_t len = CharLength(encoding, c);
        if (i + len > n) {
            out.append(format, i, std::string::npos);
            break;
        }
        if (c != '$' && c != '\\') {
            out.append(format, i, len);
            i += len;
            continue;
        }
        if (i + 1 == n) {
            out.push_back(static_cast<char>(c));
            break;
        }
        unsigned char d = static_cast<unsigned char>(format[i + 1]);
        if ((c == '$' && (d == '$' || d == '\\')) || CharLength(encoding, d) > 1) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        switch (d) {
        case '&':
        case '0':
            out += GroupText(subject, region, 0);
            break;
        case '+':
            for (int g = region ? region->Count() - 1 : 0; g > 0; --g) {
                if (Matched(region, g)) {
                    out += GroupText(subject, region, g);
                    break;
                }
            }
            break;
        case '`':
            if (Matched(region, 0))
                out.append(subject, 0, static_cast<std::size_t>(region->start[0]));
            break;
        case '\'':
            if (Matched(region, 0))
                out.append(subject, static_cast<std::size_t>(region->end[0]), std::string::npos);
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            if (d >= '1' && d <= '9') {
                out += GroupText(subject, region, d - '0');
            } else {
                out.push_back(static_cast<char>(c));
                out.push_back(static_cast<char>(d));
            }
            break;
        }
        i += 2;
    }
    return out;
}

} // namespace

CRegMatch::CRegMatch(const std::string& subject, const CRegRegion* region, RegEncoding encoding)
    : m_subject(subject)
    , m_region(region)
    , m_encoding(encoding)
{
}

std::string CRegMatch::GetGroupText(int n) const
{
    return GroupText(m_subject, m_region, n);
}

int CRegMatch::GetGroupStart(int n) const
{
    return InRange(m_region, n) ? m_region->start[n] : -1;
}

int CRegMatch::GetGroupLength(int n) const
{
    return InRange(m_region, n) ? m_region->end[n] - m_region->start[n] : -1;
}

int CRegMatch::GetGroupInt(int n) const
{
    return WinAtoi(GetGroupText(n).c_str());
}

int CRegMatch::GetGroupCount() const
{
    return m_region ? m_region->Count() : -1;
}

BOOL CRegMatch::IsGroupOutOfRange(int n) const
{
    return InRange(m_region, n) ? FALSE : TRUE;
}

std::string CRegMatch::Expand(const std::string& format) const
{
    if (!m_region)
        return std::string();
    return ExpandFormat(format, m_subject, m_region, m_encoding);
}

std::string CRegMatch::ReplaceGroup(
    const std::string& replacement, int group, int fromGroup, int toGroup) const
{
    if (!Matched(m_region, group))
        return std::string();
    int start = Matched(m_region, fromGroup) ? m_region->start[fromGroup] : 0;
    int end
        = Matched(m_region, toGroup) ? m_region->end[toGroup] : static_cast<int>(m_subject.size());
    int groupStart = m_region->start[group];
    int groupEnd = m_region->end[group];
    if (start > groupStart || end < groupEnd)
        return std::string();
    std::string out = m_subject.substr(
        static_cast<std::size_t>(start), static_cast<std::size_t>(groupStart - start));
    out += replacement;
    out.append(
        m_subject, static_cast<std::size_t>(groupEnd), static_cast<std::size_t>(end - groupEnd));
    return out;
}

int CRegMatch::NextMatchedGroup(int start, BOOL forward) const
{
    if (!InRange(m_region, start))
        return -1;
    for (int g = start; g >= 0 && g < m_region->Count(); g += forward ? 1 : -1) {
        if (m_region->start[g] >= 0)
            return g;
    }
    return -1;
}

std::string CRegFormatCallback::Format(const CRegMatch& match)
{
    return match.Expand(m_format);
}

CRegManager::CRegManager()
{
    InitializeOnce();
}

// The library stays initialised: other threads may be using it.
CRegManager::~CRegManager() = default;

void CRegManager::Clear()
{
    m_matches.clear();
    m_subject.clear();
    m_options.reset();
    m_current = -1;
}

template <typename Run>
int CRegManager::CompileAndRun(
    const std::string& subject, const std::string& pattern, const char* options, Run run)
{
    Clear();
    m_subject = subject;
    m_options = std::make_unique<Options>(ParseOptions(options));
    OnigOptionType onigOptions = ONIG_OPTION_MULTILINE;
    if (m_options->ignoreCase)
        onigOptions |= ONIG_OPTION_IGNORECASE;
    regex_t* compiled = nullptr;
    int result = onig_new(&compiled, Bytes(pattern), Bytes(pattern) + pattern.size(), onigOptions,
        ToOnigEncoding(m_options->encoding), ONIG_SYNTAX_DEFAULT, nullptr);
    RegexPtr regex(compiled);
    if (result != ONIG_NORMAL)
        return -1;
    MatchParamPtr param = NewMatchParam();
    return run(regex.get(), param.get());
}

int CRegManager::Search(const std::string& subject, const std::string& pattern, const char* options)
{
    return CompileAndRun(subject, pattern, options, [this](regex_t* regex, OnigMatchParam* param) {
        const std::string text = EngineText(m_subject);
        const int length = static_cast<int>(m_subject.size());
        const OnigUChar* begin = Bytes(text);
        const OnigUChar* end = begin + length;
        const OnigUChar* start = begin;
        RegionPtr region = NewRegion();
        CRetryBudget budget;
        for (;;) {
            if (budget.Search(regex, begin, end, start, region.get(), param) < 0)
                break;
            m_matches.push_back(CopyRegion(*region, length));
            int matchEnd = m_matches.back().end[0];
            bool empty = matchEnd == m_matches.back().start[0];
            if (!m_options->global || empty || matchEnd >= length)
                break;
            start = begin + matchEnd;
        }
        if (!m_matches.empty())
            m_current = 0;
        return static_cast<int>(m_matches.size());
    });
}

int CRegManager::FullMatch(
    const std::string& subject, const std::string& pattern, const char* options)
{
    return CompileAndRun(subject, pattern, options, [this](regex_t* regex, OnigMatchParam* param) {
        const std::string text = EngineText(m_subject);
        const int size = static_cast<int>(m_subject.size());
        const OnigUChar* begin = Bytes(text);
        RegionPtr region = NewRegion();
        int length = onig_match_with_param(
            regex, begin, begin + size, begin, region.get(), ONIG_OPTION_NONE, param);
        bool whole = length >= 0 && std::min(length, size) == size;
        if (whole) {
            m_matches.push_back(CopyRegion(*region, size));
        } else {
            std::size_t groups = static_cast<std::size_t>(onig_number_of_captures(regex)) + 1;
            m_matches.push_back(
                CRegRegion {std::vector<int>(groups, -1), std::vector<int>(groups, -1)});
        }
        m_current = 0;
        return whole ? 1 : 0;
    });
}

int CRegManager::ReplaceWithCallback(
    std::string& subject, const std::string& pattern, CRegCallback& callback, const char* options)
{
    int count = Search(subject, pattern, options);
    if (count < 1)
        return count;
    std::string result;
    result.reserve(m_subject.size());
    std::size_t position = 0;
    for (const CRegRegion& region : m_matches) {
        CRegMatch match(m_subject, &region, m_options->encoding);
        std::string replacement = callback.Format(match);
        std::size_t matchStart = static_cast<std::size_t>(region.start[0]);
        result.append(m_subject, position, matchStart - position);
        result += replacement;
        position = static_cast<std::size_t>(region.end[0]);
    }
    result.append(m_subject, position, std::string::npos);
    subject = std::move(result);
    return count;
}

int CRegManager::Replace(std::string& subject, const std::string& pattern,
    const std::string& format, const char* options)
{
    CRegFormatCallback callback(format);
    return ReplaceWithCallback(subject, pattern, callback, options);
}

CRegMatch CRegManager::Current() const
{
    return CRegMatch(
        m_subject, GetRegion(), m_options ? m_options->encoding : RegEncoding::ShiftJIS);
}

std::string CRegManager::GetGroupText(int n) const
{
    return Current().GetGroupText(n);
}

int CRegManager::GetGroupStart(int n) const
{
    return Current().GetGroupStart(n);
}

int CRegManager::GetGroupLength(int n) const
{
    return Current().GetGroupLength(n);
}

int CRegManager::GetGroupInt(int n) const
{
    return Current().GetGroupInt(n);
}

int CRegManager::GetGroupCount() const
{
    return Current().GetGroupCount();
}

BOOL CRegManager::IsGroupOutOfRange(int n) const
{
    return Current().IsGroupOutOfRange(n);
}

const CRegRegion* CRegManager::GetRegion() const
{
    return m_current >= 0 ? &m_matches[static_cast<std::size_t>(m_current)] : nullptr;
}

std::string CRegManager::Expand(const std::string& format) const
{
    return Current().Expand(format);
}

std::string CRegManager::ReplaceGroup(
    const std::string& replacement, int group, int fromGroup, int toGroup) const
{
    return Current().ReplaceGroup(replacement, group, fromGroup, toGroup);
}

int CRegManager::NextMatchedGroup(int start, BOOL forward) const
{
    return Current().NextMatchedGroup(start, forward);
}

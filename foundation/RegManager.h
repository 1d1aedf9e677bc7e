// Regular expressions on Oniguruma (Ruby syntax) over byte strings in
// Shift_JIS, EUC-JP or UTF-8: search, whole-text match, group access,
// replacement formats with "$" and "\" references, and replacement by a
// format or a callback. Each user makes its own short-lived object on the
// thread where it runs; an object is never shared between threads.
//
// Option letters (case matters, others are ignored, the last encoding letter
// wins): "s" Shift_JIS (the default), "e" EUC-JP, "u" UTF-8, "i" ignore case,
// "g" every match instead of the first. A dot always matches a line break.
//
// Every search runs under a retry limit: a pattern that would backtrack
// without end counts as not matching, so a user's pattern never keeps a
// worker from stopping.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

enum class RegEncoding
{
    ShiftJIS,
    EucJP,
    Utf8
};

// The groups of one match as byte offsets into the subject: group 0 is the
// whole match; a group that did not take part has start and end -1.
struct CRegRegion
{
    std::vector<int> start;
    std::vector<int> end;
    int Count() const { return static_cast<int>(start.size()); }
};

// One match as handed to a replacement callback; it lives for one call and
// borrows the subject and the region from the manager.
class CRegMatch
{
public:
    CRegMatch(const std::string& subject, const CRegRegion* region,
        RegEncoding encoding = RegEncoding::ShiftJIS);

    std::string GetGroupText(int n) const;
    int GetGroupStart(int n) const;
    int GetGroupLength(int n) const;
    int GetGroupInt(int n) const;
    int GetGroupCount() const;
    BOOL IsGroupOutOfRange(int n) const;
    std::string Expand(const std::string& format) const;
    std::string ReplaceGroup(
        const std::string& replacement, int group, int fromGroup, int toGroup) const;
    int NextMatchedGroup(int start, BOOL forward) const;

private:
    const std::string& m_subject;
    const CRegRegion* m_region;
    RegEncoding m_encoding;
};

class CRegCallback
{
public:
    virtual ~CRegCallback() = default;
    // The text that replaces the match.
    virtual std::string Format(const CRegMatch& match) = 0;
};

// Replaces each match by a format expanded against it.
class CRegFormatCallback : public CRegCallback
{
public:
    explicit CRegFormatCallback(std::string format)
        : m_format(std::move(format))
    {
    }
    std::string Format(const CRegMatch& match) override;

private:
    std::string m_format;
};

class CRegManager
{
public:
    CRegManager();
    CRegManager(const CRegManager&) = delete;
    CRegManager& operator=(const CRegManager&) = delete;
    virtual ~CRegManager();

    // Number of matches found, 0 for none, -1 when the pattern does not compile.
    int Search(const std::string& subject, const std::string& pattern, const char* options = "");
    // 1 when the pattern matches the whole subject, 0 otherwise (every group
    // then reads as not matched), -1 when it does not compile.
    int FullMatch(const std::string& subject, const std::string& pattern, const char* options = "");
    // As Search; each match is replaced by the expanded format. The object
    // keeps the subject as it was before the replacement.
    int Replace(std::string& subject, const std::string& pattern, const std::string& format,
        const char* options = "");
    int ReplaceWithCallback(std::string& subject, const std::string& pattern,
        CRegCallback& callback, const char* options = "");
    void Clear();

    // The getters read the current match (the first one found): the empty
    // text, -1 or null without one or for a group number out of range.
    std::string GetGroupText(int n) const;
    int GetGroupStart(int n) const;
    int GetGroupLength(int n) const;
    int GetGroupInt(int n) const;
    int GetGroupCount() const;
    BOOL IsGroupOutOfRange(int n) const;
    const CRegRegion* GetRegion() const;
    std::string Expand(const std::string& format) const;
    // The subject from the start of group `fromGroup` (its start when -1 or
    // not matched) to the end of `toGroup` (its end likewise) with group
    // `group` replaced; empty when the group did not match or lies outside.
    std::string ReplaceGroup(
        const std::string& replacement, int group, int fromGroup, int toGroup) const;
    // The first group from `start` on (forward) or down (backward) that took
    // part in the match; -1 when none.
    int NextMatchedGroup(int start, BOOL forward) const;

    struct Options
    {
        BOOL global;
        BOOL ignoreCase;
        RegEncoding encoding;
    };

private:
    // Clears, keeps the subject and the options; -1 when the pattern does not
    // compile, otherwise the result of running the search or match.
    template <typename Run>
    int CompileAndRun(
        const std::string& subject, const std::string& pattern, const char* options, Run run);
    CRegMatch Current() const;

    std::vector<CRegRegion> m_matches;
    std::string m_subject;
    std::unique_ptr<Options> m_options;
    int m_current = -1;
};

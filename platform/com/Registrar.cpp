/*
 * Reads registration scripts into a tree of keys and applies that tree to a registry transaction.
 * Parse runs three passes: Tokenize splits the text into blank-separated or quoted tokens, Replace
 * substitutes each token's %NAME% parts, and CParser turns the tokens into one ScriptKey tree per
 * root. RegisterKeys and UnregisterKeys then walk that tree depth first. They build each key's
 * path with JoinPath from its root's path and stop at the first registry call that fails.
 * UpdateRegistryFromScripts parses every script before opening its transaction, so a script that
 * does not parse writes nothing.
 */
#include "platform/com/Registrar.h"

#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The deepest key below a root that a script may name.
constexpr int kMaxKeyDepth = 32;

struct Token
{
    std::string text;
    bool quoted = false;
};

enum class KeyFlag
{
    Normal,
    NoRemove,
    ForceRemove,
    Delete,
};

struct ScriptKey
{
    KeyFlag flag = KeyFlag::Normal;
    CString name;
    bool hasDefault = false;
    RegistryValue defaultValue;
    std::vector<RegistryValue> values;
    std::vector<ScriptKey> keys;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool Tokenize(const char* text, std::vector<Token>& tokens, CString* error)
{
    const char* p = text;
    while (*p) {
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        Token token;
        if (*p == '\'') {
            token.quoted = true;
            ++p;
            for (;;) {
                if (!*p) {
                    if (error)
                        *error = "quoted text without its end";
                    return false;
                }
                // Inside quotes a doubled quote stands for one, so 'it''s' gives the token it's. A
                // single quote ends the token and is skipped below.
                if (*p == '\'') {
                    if (p[1] != '\'')
                        break;
                    ++p;
                }
                token.text.push_back(*p++);
            }
            ++p;
        } else {
            while (*p && !IsBlank(*p))
                token.text.push_back(*p++);
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// The token with its "%NAME%" parts replaced.
bool Replace(std::string& text, const RegistrarReplacements& replacements, CString* error)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        std::size_t end = text.find('%', i + 1);
        if (end == std::string::npos) {
            if (error)
                *error = "a '%' without its end";
            return false;
        }
        std::string name = text.substr(i + 1, end - i - 1);
        // An empty name comes from "%%", which gives one percent sign: "50%%" becomes "50%".
        if (name.empty()) {
            out.push_back('%');
        } else {
            bool found = false;
            for (const auto& replacement : replacements) {
                // Names match without regard to case, and the first matching pair wins.
                if (replacement.first.CompareNoCase(name.c_str()) == 0) {
                    out += replacement.second.Str();
                    found = true;
                    break;
                }
            }
            if (!found) {
                if (error)
                    error->Format("no replacement for %%%s%%", name.c_str());
                return false;
            }
        }
        // The loop's increment then steps past the closing percent sign.
        i = end;
    }
    text = std::move(out);
    return true;
}

class CParser
{
public:
    CParser(std::vector<Token> tokens, CString* error)
        : m_tokens(std::move(tokens))
        , m_error(error)
    {
    }

    bool AtEnd() const { return m_next >= m_tokens.size(); }

    bool Next(Token& token)
    {
        if (AtEnd())
            return Fail("the script ends too early");
        token = m_tokens[m_next++];
        return true;
    }

    bool Peek(const char* word) const
    {
        // A quoted token never matches, so '{' or '=' in quotes is plain text, such as a key name.
        return !AtEnd() && !m_tokens[m_next].quoted && m_tokens[m_next].text == word;
    }

    bool Expect(const char* word)
    {
        Token token;
        if (!Next(token))
            return false;
        if (token.quoted || token.text != word)
            return Fail(CString("expected ") + word + " before " + token.text);
        return true;
    }

    bool Fail(const CString& message)
    {
        // Only the first message is kept, so the reason given is the earliest failure; Parse
        // empties `error` beforehand for this.
        if (m_error && m_error->IsEmpty())
            *m_error = message;
        return false;
    }

    // "s 'text'" or "d number".
    bool ReadValue(RegistryValue& value)
    {
        Token type;
        Token data;
        if (!Next(type) || !Next(data))
            return false;
        if (!type.quoted && (type.text == "s" || type.text == "S")) {
            value.type = REG_SZ;
            value.data = data.text;
            return true;
        }
        if (!type.quoted && (type.text == "d" || type.text == "D")) {
            char* end = nullptr;
            errno = 0;
            // Base 0 takes decimal, 0x-prefixed hexadecimal and 0-prefixed octal: "0x10" and "16"
            // both give 16, and "010" gives 8. A leading minus wraps, so "-1" becomes the largest
            // value and fails the 32-bit test below.
            unsigned long long number = std::strtoull(data.text.c_str(), &end, 0);
            if (data.text.empty() || *end || errno || number > 0xFFFFFFFFull)
                return Fail(CString("not a 32-bit number: ") + data.text);
            auto dword = static_cast<DWORD>(number);
            value.type = REG_DWORD;
            // The value's bytes are the DWORD's own bytes, in this machine's order.
            value.data.assign(reinterpret_cast<const char*>(&dword), sizeof dword);
            return true;
        }
        return Fail(CString("unknown value type ") + type.text);
    }

    // The keys and values up to the closing brace, `depth` levels below a
    // root.
    bool ReadBody(std::vector<ScriptKey>& keys, std::vector<RegistryValue>* values, int depth)
    {
        // Real scripts nest a handful of keys; a script nested without end
        // would take the stack, and every key's path grows with its depth.
        if (depth > kMaxKeyDepth)
            return Fail("keys nested too deep");
        // The loop ends only at an unquoted closing brace, which is consumed; if the tokens run
        // out first, Next fails.
        for (;;) {
            if (Peek("}")) {
                ++m_next;
                return true;
            }
            Token token;
            if (!Next(token))
                return false;
            // Only an unquoted "val", in any case, starts a named value. `values` is null for a
            // root's body, where values are refused.
            if (!token.quoted && CString(token.text).CompareNoCase("val") == 0) {
                if (!values)
                    return Fail("a value outside a key");
                RegistryValue value;
                Token name;
                if (!Next(name) || !Expect("=") || !ReadValue(value))
                    return false;
                value.name = name.text;
                values->push_back(std::move(value));
                continue;
            }
            ScriptKey key;
            if (!token.quoted) {
                CString word(token.text);
                if (word.CompareNoCase("NoRemove") == 0)
                    key.flag = KeyFlag::NoRemove;
                else if (word.CompareNoCase("ForceRemove") == 0)
                    key.flag = KeyFlag::ForceRemove;
                else if (word.CompareNoCase("Delete") == 0)
                    key.flag = KeyFlag::Delete;
                // A flag word is followed by the key's name; when quoted, the same word is itself
                // the name.
                if (key.flag != KeyFlag::Normal && !Next(token))
                    return false;
            }
            // An empty quoted name (''), or an unquoted brace or equals sign where a name belongs,
            // is refused.
            if (token.text.empty() || (!token.quoted && (token.text == "{" || token.text == "=")))
                return Fail(CString("expected a key name before ") + token.text);
            key.name = token.text;
            // The default value and the body are both optional: "Name", "Name = s 'x'" and "Name {
            // ... }" are all keys.
            if (Peek("=")) {
                ++m_next;
                key.hasDefault = true;
                if (!ReadValue(key.defaultValue))
                    return false;
            }
            if (Peek("{")) {
                ++m_next;
                // The key's named values go to its own list. The depth grows by one per level, and
                // a root's keys are at depth 1.
                if (!ReadBody(key.keys, &key.values, depth + 1))
                    return false;
            }
            keys.push_back(std::move(key));
        }
    }

private:
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    CString* m_error;
};

CString JoinPath(const CString& base, const CString& name)
{
    // An HKCU root's path is empty, so its keys get no leading backslash: "" and "Software" give
    // "Software", while "Software\Classes" and "CLSID" give "Software\Classes\CLSID".
    return base.IsEmpty() ? name : base + "\\" + name;
}

// A missing key or value is no failure when the aim is its absence.
LONG IgnoreMissing(LONG result)
{
    return result == ERROR_FILE_NOT_FOUND || result == ERROR_KEY_DELETED ? ERROR_SUCCESS : result;
}

LONG RegisterKeys(
    CRegistryTransaction& registry, const CString& base, const std::vector<ScriptKey>& keys)
{
    for (const ScriptKey& key : keys) {
        CString path = JoinPath(base, key.name);
        if (key.flag == KeyFlag::Delete || key.flag == KeyFlag::ForceRemove) {
            // Deleting first means a re-registered ForceRemove key keeps none of its old sub-keys
            // or values; a missing key is no failure.
            if (LONG result = IgnoreMissing(registry.DeleteKey(path, TRUE)))
                return result;
            // A Delete key's values and sub-keys in the script are never written.
            if (key.flag == KeyFlag::Delete)
                continue;
        }
        if (LONG result = registry.CreateKey(path))
            return result;
        if (key.hasDefault) {
            if (LONG result = registry.SetValue(path, key.defaultValue, FALSE))
                return result;
        }
        for (const RegistryValue& value : key.values) {
            if (LONG result = registry.SetValue(path, value, FALSE))
                return result;
        }
        if (LONG result = RegisterKeys(registry, path, key.keys))
            return result;
    }
    return ERROR_SUCCESS;
}

LONG UnregisterKeys(
    CRegistryTransaction& registry, const CString& base, const std::vector<ScriptKey>& keys)
{
    for (const ScriptKey& key : keys) {
        CString path = JoinPath(base, key.name);
        // Delete keys are left alone, and a key that is not there is skipped with its whole body,
        // so unregistering a second time succeeds.
        if (key.flag == KeyFlag::Delete || !registry.KeyExists(path))
            continue;
        if (key.flag == KeyFlag::ForceRemove) {
            if (LONG result = registry.DeleteKey(path, TRUE))
                return result;
            continue;
        }
        // Sub-keys go first, so a key they leave empty can be deleted below. A NoRemove key is
        // still looked into, but it keeps its own values and itself.
        if (LONG result = UnregisterKeys(registry, path, key.keys))
            return result;
        if (key.flag == KeyFlag::NoRemove)
            continue;
        // Only named values are deleted by name; the default value goes with the key, or stays
        // when the key stays.
        for (const RegistryValue& value : key.values) {
            if (LONG result = IgnoreMissing(registry.DeleteValue(path, value.name)))
                return result;
        }
        // A key that holds keys of others stays.
        std::vector<CString> left;
        // Only sub-keys are counted, whether or not the script named them.
        if (LONG result = registry.EnumKeys(path, left))
            return result;
        if (left.empty()) {
            if (LONG result = registry.DeleteKey(path, FALSE))
                return result;
        }
    }
    return ERROR_SUCCESS;
}

} // namespace

struct CRegistryScript::Root
{
    // The root's path below HKEY_CURRENT_USER.
    CString path;
    std::vector<ScriptKey> keys;
};

CRegistryScript::CRegistryScript() = default;
CRegistryScript::~CRegistryScript() = default;
CRegistryScript::CRegistryScript(CRegistryScript&&) noexcept = default;
CRegistryScript& CRegistryScript::operator=(CRegistryScript&&) noexcept = default;

bool CRegistryScript::Parse(
    const char* text, const RegistrarReplacements& replacements, CString* error)
{
    if (error)
        error->Empty();
    // Cleared at once, so a failed parse leaves no roots and Register then does nothing.
    m_roots.clear();
    std::vector<Token> tokens;
    if (!text || !Tokenize(text, tokens, error))
        return false;
    // Token boundaries are fixed before replacing, so blanks or quotes in a replacement stay
    // inside their token.
    for (Token& token : tokens) {
        if (!Replace(token.text, replacements, error))
            return false;
    }
    CParser parser(std::move(tokens), error);
    std::vector<Root> roots;
    while (!parser.AtEnd()) {
        Token name;
        // This cannot fail, because the loop has just checked AtEnd.
        parser.Next(name);
        Root root;
        CString word(name.text);
        // HKEY_CLASSES_ROOT is the user's own classes key here.
        if (!name.quoted
            && (word.CompareNoCase("HKCR") == 0 || word.CompareNoCase("HKEY_CLASSES_ROOT") == 0))
            root.path = "Software\\Classes";
        else if (!name.quoted
            && (word.CompareNoCase("HKCU") == 0 || word.CompareNoCase("HKEY_CURRENT_USER") == 0))
            root.path = "";
        else
            return parser.Fail(CString("no such registry root: ") + name.text);
        // A root's body starts at depth 1 and gets no value list, so "val" directly under a root
        // fails.
        if (!parser.Expect("{") || !parser.ReadBody(root.keys, nullptr, 1))
            return false;
        roots.push_back(std::move(root));
    }
    // The roots are kept only once the whole script has parsed.
    m_roots = std::move(roots);
    return true;
}

LONG CRegistryScript::Register(CRegistryTransaction& registry) const
{
    for (const Root& root : m_roots) {
        if (LONG result = RegisterKeys(registry, root.path, root.keys))
            return result;
    }
    return ERROR_SUCCESS;
}

LONG CRegistryScript::Unregister(CRegistryTransaction& registry) const
{
    for (const Root& root : m_roots) {
        if (LONG result = UnregisterKeys(registry, root.path, root.keys))
            return result;
    }
    return ERROR_SUCCESS;
}

HRESULT UpdateRegistryFromScripts(
    const std::vector<CString>& scripts, const RegistrarReplacements& replacements, bool doRegister)
{
    std::vector<CRegistryScript> parsed(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // The reason is discarded; any script that fails gives E_INVALIDARG before the registry is
        // touched.
        if (!parsed[i].Parse(scripts[i], replacements, nullptr))
            return E_INVALIDARG;
    }
    // All scripts run in one transaction, in order, stopping at the first error, which the lambda
    // hands back to Transact.
    LONG result = CRegistryStore::Transact([&](CRegistryTransaction& registry) -> LONG {
        for (const CRegistryScript& script : parsed) {
            LONG step = doRegister ? script.Register(registry) : script.Unregister(registry);
            if (step != ERROR_SUCCESS)
                return step;
        }
        return ERROR_SUCCESS;
    });
    // ERROR_SUCCESS becomes S_OK, and any other Windows error becomes its HRESULT.
    return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
}

/*
 * Turns registry script text into a tree of keys and applies that tree to the registry, either to
 * register or to unregister. ScriptReader parses the whole text into Root and Key objects, then
 * ScriptRunner puts in the replacements and checks the numbers, and only then does it walk the
 * tree with registry calls. That order must stay, because it is what keeps a faulty script from
 * changing anything. A resource script takes the same path once it is loaded and its module path
 * is added to the replacements.
 */
#include "platform/com/RegistryScript.h"

#include "platform/base/LastError.h"
#include "platform/base/Registry.h"
#include "platform/com/ComErrors.h"
#include "platform/ui/res/Resource.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
// What a word before a key name asks for; `remove` is the script's "Delete". A key with `none` is
// created on registration and removed with all below it on unregistration.
enum class Marker
{
    none,
    noRemove,
    forceRemove,
    remove,
};

// A name or value as the script has it: replacements are made when it is used.
struct Value
{
    // Set for a "d" value. The number stays text until it is written, because it may come from a
    // replacement, as in d %ID%.
    bool number = false;
    std::string text;
};

// One key of the script with everything below it; nesting in the script becomes nesting of `keys`.
struct Key
{
    Marker marker = Marker::none;
    std::string name;
    // Absent means that the script does not touch the default value, which differs from setting it
    // to an empty text.
    std::optional<Value> defaultValue;
    std::vector<std::pair<std::string, Value>> values;
    std::vector<Key> keys;
};

struct Root
{
    // One of the predefined root handles; it is not opened here and so not closed either.
    HKEY key;
    std::vector<Key> keys;
};

// Compares without regard to case. Both texts must end together: "val" against "value" stops at i
// = 3 with a 'u' left over and is not the same.
bool Same(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

class ScriptReader
{
public:
    // Only a reference to the text is kept, so the text must outlive the reader.
    explicit ScriptReader(const std::string& text) : m_text(text) {}

    // Reads root blocks until the text ends. The end is accepted only between blocks, so a missing
    // closing brace fails. An empty script is valid and gives no roots. After false, `roots` may
    // hold the blocks read so far and must not be used.
    bool Read(std::vector<Root>& roots)
    {
        for (;;)
        {
            Token token = Next();
            if (token.kind == Token::end)
                return true;
            if (token.kind != Token::word)
                return false;
            // The conditions run from left to right and each consumes tokens, so their order is
            // the grammar: root name, opening brace, keys.
            Root root{RootKey(token.text), {}};
            if (!root.key || !Expect('{') || !ReadKeys(root.keys, false))
                return false;
            roots.push_back(std::move(root));
        }
    }

private:
    struct Token
    {
        enum Kind
        {
            end,
            word,
            quoted,
            punct,
            // A quoted text without its closing quote; the parsing methods accept it nowhere, so
            // the script is refused.
            bad,
        } kind;
        std::string text;
    };

    static HKEY RootKey(const std::string& name)
    {
        if (Same(name, "HKCR") || Same(name, "HKEY_CLASSES_ROOT"))
            return HKEY_CLASSES_ROOT;
        if (Same(name, "HKCU") || Same(name, "HKEY_CURRENT_USER"))
            return HKEY_CURRENT_USER;
        if (Same(name, "HKLM") || Same(name, "HKEY_LOCAL_MACHINE"))
            return HKEY_LOCAL_MACHINE;
        return nullptr;
    }

    // Takes the next token and moves `m_at` behind it. All parsing goes through here, and `m_at`
    // is the only state it changes.
    Token Next()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        if (m_at >= m_text.size())
            return {Token::end, {}};
        const char c = m_text[m_at];
        // A brace followed by a space (or a brace, or the end) opens or closes a block; one
        // followed by anything else starts a word: the braced identifiers that name keys.
        const char after = m_at + 1 < m_text.size() ? m_text[m_at + 1] : ' ';
        // "{ " is a block brace, while "{0000" starts a word. At the end of the text `after` is a
        // space, so a final "}" closes its block. In "}}" the first brace is followed by another,
        // so both close blocks.
        const bool block = (c == '{' || c == '}') &&
                           (std::isspace(static_cast<unsigned char>(after)) || after == '{' || after == '}');
        if (block || c == '=')
        {
            ++m_at;
            return {Token::punct, std::string(1, c)};
        }
        if (c == '\'')
        {
            std::string text;
            for (++m_at; m_at < m_text.size(); ++m_at)
            {
                if (m_text[m_at] == '\'')
                {
                    // Two quotes in a row stand for one inside the text: 'it''s' gives it's. A
                    // single quote ends the text and is consumed with it.
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '\'')
                    {
                        text += '\'';
                        ++m_at;
                        continue;
                    }
                    ++m_at;
                    return {Token::quoted, text};
                }
                text += m_text[m_at];
            }
            return {Token::bad, {}};
        }
        const size_t start = m_at;
        // A brace does not end a word, which lets a braced identifier come out whole. It also
        // means that "Key{" is one word, so an opening brace needs a space before it. An equals
        // sign or a quote does end a word.
        while (m_at < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_at])) &&
               m_text[m_at] != '=' && m_text[m_at] != '\'')
            ++m_at;
        return {Token::word, m_text.substr(start, m_at - start)};
    }

    // Looks at the next token without taking it. Setting `m_at` back is enough to undo Next.
    Token Peek()
    {
        const size_t at = m_at;
        Token token = Next();
        m_at = at;
        return token;
    }

    // The token is consumed even when it does not match; callers give up on false and do not try
    // another reading.
    bool Expect(char punct)
    {
        const Token token = Next();
        return token.kind == Token::punct && token.text[0] == punct;
    }

    bool IsPunct(const Token& token, char punct)
    {
        // The kind must be tested as well as the character: a quoted '}' has the same text as a
        // closing brace but is a name.
        return token.kind == Token::punct && token.text[0] == punct;
    }

    // "s 'text'" or "d number" after an equals sign.
    bool ReadValue(Value& value)
    {
        const Token type = Next();
        const Token text = Next();
        // A plain word serves as a value too, so s Both equals s 'Both'. The type must be a token
        // of its own: "d 5" is a number value, "d5" is refused.
        if (type.kind != Token::word || (text.kind != Token::quoted && text.kind != Token::word))
            return false;
        if (Same(type.text, "s"))
            value.number = false;
        else if (Same(type.text, "d"))
            value.number = true;
        else
            return false;
        value.text = text.text;
        return true;
    }

    // Keys (and, inside a key, named values) up to the closing brace.
    bool ReadKeys(std::vector<Key>& keys, bool valuesAllowed, Key* owner = nullptr)
    {
        for (;;)
        {
            // Each turn reads one named value or one key with its default value and block. A
            // nested block is read by a recursive call, which consumes that block's closing brace.
            Token token = Next();
            if (IsPunct(token, '}'))
                return true;
            if (token.kind != Token::word && token.kind != Token::quoted)
                return false;
            // Only the bare word introduces a named value; a key with this name has to be quoted.
            if (token.kind == Token::word && Same(token.text, "val"))
            {
                const Token name = Next();
                Value value;
                // `owner` is null just for the keys directly in a root block, where
                // `valuesAllowed` is false. This test therefore also guards the use of `owner`
                // below.
                if (!valuesAllowed || (name.kind != Token::word && name.kind != Token::quoted) ||
                    !Expect('=') || !ReadValue(value))
                    return false;
                owner->values.emplace_back(name.text, std::move(value));
                continue;
            }
            Key key;
            if (token.kind == Token::word)
            {
                const Marker marker = Same(token.text, "NoRemove")      ? Marker::noRemove
                                      : Same(token.text, "ForceRemove") ? Marker::forceRemove
                                      : Same(token.text, "Delete")      ? Marker::remove
                                                                        : Marker::none;
                // A marker is one only when a name follows it.
                const Token after = Peek();
                // In "ForceRemove Foo" a word follows, so the marker is kept and Foo becomes the
                // name. In "Delete = s 'x'" an equals sign follows, so the key itself is called
                // Delete. A quoted 'Delete' is a name as well.
                if (marker != Marker::none && (after.kind == Token::word || after.kind == Token::quoted))
                {
                    key.marker = marker;
                    token = Next();
                }
            }
            key.name = token.text;
            if (key.name.empty())
                return false;
            // The default value comes before the block, and either may be missing. Peek leaves the
            // token for the next turn when it is neither sign.
            if (IsPunct(Peek(), '='))
            {
                Next();
                Value value;
                if (!ReadValue(value))
                    return false;
                key.defaultValue = std::move(value);
            }
            if (IsPunct(Peek(), '{'))
            {
                Next();
                // `key` is still a local here. It is moved into the list only after its block is
                // complete, so the pointer handed down stays valid for the whole nested call.
                if (!ReadKeys(key.keys, true, &key))
                    return false;
            }
            keys.push_back(std::move(key));
        }
    }

    const std::string& m_text;
    size_t m_at = 0;
};

// Applies a parsed tree to the registry. Replace must succeed before Register or Unregister is
// called, since those two use names and values as they stand.
class ScriptRunner
{
public:
    explicit ScriptRunner(const RegistryReplacements& replacements) : m_replacements(replacements) {}

    // Every name and value of the script with its replacements made; false when one names a
    // replacement that is not given.
    bool Replace(std::vector<Root>& roots)
    {
        for (Root& root : roots)
        {
            if (!ReplaceKeys(root.keys))
                return false;
        }
        return true;
    }

    // Creates the keys in script order and calls itself for subkeys with the opened key as the
    // parent. The first failing call ends the run; keys made before it stay.
    LONG Register(HKEY parent, const std::vector<Key>& keys)
    {
        for (const Key& key : keys)
        {
            if (key.marker == Marker::remove || key.marker == Marker::forceRemove)
            {
                const LONG removed = RegDeleteTree(parent, key.name.c_str());
                if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
                    return removed;
                // "Delete" is done once the tree is gone, while "ForceRemove" goes on and creates
                // the key afresh.
                if (key.marker == Marker::remove)
                    continue;
            }
            HKEY opened = nullptr;
            LONG result = RegCreateKeyEx(parent, key.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                         &opened, nullptr);
            if (result != ERROR_SUCCESS)
                return result;
            // The default value, the named values and the subkeys are each tried only while all
            // before them worked. The key is closed before an error is returned, so no handle
            // leaks on the way out of the recursion.
            if (key.defaultValue)
                result = SetValue(opened, nullptr, *key.defaultValue);
            for (size_t i = 0; result == ERROR_SUCCESS && i < key.values.size(); ++i)
                result = SetValue(opened, key.values[i].first.c_str(), key.values[i].second);
            if (result == ERROR_SUCCESS)
                result = Register(opened, key.keys);
            RegCloseKey(opened);
            if (result != ERROR_SUCCESS)
                return result;
        }
        return ERROR_SUCCESS;
    }

    // Undoes a registration. Only keys marked NoRemove are opened and walked; other keys go with
    // everything below them, so a NoRemove nested inside such a key does not keep it. The default
    // value of a kept key is left as it is.
    LONG Unregister(HKEY parent, const std::vector<Key>& keys)
    {
        for (const Key& key : keys)
        {
            if (key.marker == Marker::remove)
                continue;
            if (key.marker != Marker::noRemove)
            {
                const LONG removed = RegDeleteTree(parent, key.name.c_str());
                if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
                    return removed;
                continue;
            }
            HKEY opened = nullptr;
            LONG result = RegOpenKeyEx(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, &opened);
            // If a kept key is missing, nothing of the script can be below it, so the walk moves
            // on to the next key.
            if (result == ERROR_FILE_NOT_FOUND)
                continue;
            if (result != ERROR_SUCCESS)
                return result;
            // The named values this script set in a key it keeps are its own.
            for (size_t i = 0; result == ERROR_SUCCESS && i < key.values.size(); ++i)
            {
                result = RegDeleteValue(opened, key.values[i].first.c_str());
                // A value that is already gone counts as removed, so a partly undone registration
                // can be finished.
                if (result == ERROR_FILE_NOT_FOUND)
                    result = ERROR_SUCCESS;
            }
            if (result == ERROR_SUCCESS)
                result = Unregister(opened, key.keys);
            RegCloseKey(opened);
            if (result != ERROR_SUCCESS)
                return result;
        }
        return ERROR_SUCCESS;
    }

private:
    bool ReplaceText(std::string& text)
    {
        // The result is built in a separate string, so inserted text is not searched again: a '%'
        // inside a library path stays as it is.
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] != '%')
            {
                out += text[i];
                continue;
            }
            const size_t end = text.find('%', i + 1);
            // A percent sign without a partner is an error, so "100%" fails and has to be written
            // "100%%".
            if (end == std::string::npos)
                return false;
            const std::string name = text.substr(i + 1, end - i - 1);
            if (name.empty())
            {
                out += '%';
            }
            else
            {
                bool found = false;
                // Names are matched without regard to case, and the first match in the list wins.
                for (const auto& [from, to] : m_replacements)
                {
                    if (Same(name, from.c_str()))
                    {
                        out += to;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    return false;
            }
            // `i` moves to the closing percent sign and the loop steps past it. For "a%%b" the
            // name between the signs is empty, one '%' is added, and reading goes on at 'b'.
            i = end;
        }
        text = std::move(out);
        return true;
    }

    bool ReplaceKeys(std::vector<Key>& keys)
    {
        for (Key& key : keys)
        {
            // A name can become empty through its replacement, which the reader could not see, so
            // it is tested again here. Names of values have no such test.
            if (!ReplaceText(key.name) || key.name.empty() ||
                (key.defaultValue && !ReplaceValue(*key.defaultValue)))
                return false;
            for (auto& [name, value] : key.values)
            {
                if (!ReplaceText(name) || !ReplaceValue(value))
                    return false;
            }
            if (!ReplaceKeys(key.keys))
                return false;
        }
        return true;
    }

    // A number value's text as a 32-bit number (decimal, or hexadecimal after "0x").
    static bool ReadNumber(const std::string& text, DWORD& number)
    {
        // strtoull would take a sign and wrap a negative number round to a large one, so a leading
        // sign is refused first.
        if (text.empty() || text[0] == '-' || text[0] == '+')
            return false;
        char* end = nullptr;
        const unsigned long long read = std::strtoull(text.c_str(), &end, 0);
        // Leftover characters refuse "12x". A number too large for strtoull comes back as its
        // maximum, which is above the 32-bit limit and is refused as well.
        if (*end || read > 0xFFFFFFFFull)
            return false;
        number = static_cast<DWORD>(read);
        return true;
    }

    // A number must read as one once its replacements are made.
    bool ReplaceValue(Value& value)
    {
        // The number read here is dropped; the call only checks the text, so that a bad number
        // fails before the registry is touched. SetValue reads it again when writing.
        DWORD number = 0;
        return ReplaceText(value.text) && (!value.number || ReadNumber(value.text, number));
    }

    // A null name sets the key's default value. Numbers are stored as REG_DWORD, other values as
    // REG_SZ including the terminating zero.
    static LONG SetValue(HKEY key, const char* name, const Value& value)
    {
        if (value.number)
        {
            DWORD dword = 0;
            if (!ReadNumber(value.text, dword))
                return ERROR_INVALID_DATA;
            return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                                 sizeof dword);
        }
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                             static_cast<DWORD>(value.text.size() + 1));
    }

    // A reference to the caller's list, which must outlive the runner.
    const RegistryReplacements& m_replacements;
};
} // namespace

HRESULT RunRegistryScript(const std::string& script, const RegistryReplacements& replacements,
                          bool registering)
{
    std::vector<Root> roots;
    ScriptRunner runner(replacements);
    // Both steps finish for all root blocks before the first registry call below. The temporary
    // reader refers to `script`, which lives longer.
    if (!ScriptReader(script).Read(roots) || !runner.Replace(roots))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    for (const Root& root : roots)
    {
        const LONG result =
            registering ? runner.Register(root.key, root.keys) : runner.Unregister(root.key, root.keys);
        if (result != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(result);
    }
    return S_OK;
}

HRESULT UpdateRegistryFromResource(const char* modulePath, UINT id, bool registering,
                                   const RegistryReplacements& replacements)
{
    if (!modulePath || !*modulePath)
        return E_INVALIDARG;
    std::vector<BYTE> data;
    if (!LoadResourceOfFile(modulePath, MAKEINTRESOURCE(id), "REGISTRY", data))
    {
        // The error code has to be fetched before another call can change it. A code of zero would
        // turn into S_OK, so a fixed error takes its place.
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error ? static_cast<LONG>(error) : ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    RegistryReplacements all = replacements;
    // Added at the end of a copy, so the caller's list is unchanged. As the first match wins, a
    // MODULE entry given by the caller takes precedence over this one.
    all.emplace_back("MODULE", modulePath);
    // A resource may carry a terminating zero.
    std::string script(data.begin(), data.end());
    // The zero must go: it is not white space, so a last "}" directly before it would be read as
    // the start of a word and the block would never close. The text is cut at the first zero.
    if (const size_t zero = script.find('\0'); zero != std::string::npos)
        script.resize(zero);
    return RunRegistryScript(script, all, registering);
}

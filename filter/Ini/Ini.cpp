// INI reader: lines are read in pieces of at most 255 characters, a piece
// with both brackets names a section, one with "=" is a key line.
#include "Ini/Ini.h"

#include <climits>
#include <cstdlib>
#include <cstring>

CIni::CIni()
    : m_fp(nullptr)
{
    memset(m_szKey, 0, sizeof(m_szKey));
}

CIni::~CIni()
{
    m_Map.clear();
    CloseFile();
}

// If the file does not open, the table from an earlier file stays. Lines longer than 255
// characters are read as several pieces, and each piece is parsed as if it were a line of its own.
INI_RES CIni::OpenFile(const char* pathName, const char* type)
{
    CloseFile();
    if (!pathName || !type) {
        return INI_OPENFILE_ERROR;
    }
    m_fp = fopen(pathName, type);
    if (!m_fp) {
        return INI_OPENFILE_ERROR;
    }

    m_Map.clear();
    std::string section;
    KEYMAP keys;
    char piece[256];
    while (fgets(piece, sizeof(piece), m_fp)) {
        // A zero byte ends the piece's text.
        std::string text(piece);
        // Only the first newline and the first carriage return are removed.
        std::string::size_type pos = text.find('\n');
        if (pos != std::string::npos) {
            text.erase(pos, 1);
        }
        pos = text.find('\r');
        if (pos != std::string::npos) {
            text.erase(pos, 1);
        }

        std::string::size_type open = text.find('[');
        std::string::size_type close = text.find(']');
        // Any piece holding both brackets, in either order, counts as a header. "[main]" loses "["
        // to give "main]", then index 4, the "]", to give "main".
        if (open != std::string::npos && close != std::string::npos) {
            // Drop the "[" and the character before where the "]" stood,
            // which is the "]" itself when it came after the "[".
            text.erase(open, 1);
            if (close > 0) {
                text.erase(close - 1, 1);
            }
            // Keys seen so far go under the previous section, "" before the first header. A
            // repeated section name replaces its earlier keys instead of merging with them.
            m_Map[section] = keys;
            keys.clear();
            section = text;
            continue;
        }

        std::string::size_type equal = text.find('=');
        if (equal != std::string::npos) {
            // Spaces are kept, so "a = 1" gives key "a " and value " 1"; a later duplicate key
            // wins.
            keys[text.substr(0, equal)] = text.substr(equal + 1);
        }
    }
    // The last section is stored here, and the "" entry is always present.
    m_Map[section] = keys;
    return INI_SUCCESS;
}

INI_RES CIni::CloseFile()
{
    if (m_fp) {
        fclose(m_fp);
        m_fp = nullptr;
    }
    return INI_SUCCESS;
}

INI_RES CIni::GetKey(const char* mAttr, const char* cAttr, char* pValue, size_t size)
{
    // operator[] adds a missing section as an empty one.
    const KEYMAP& keys = m_Map[mAttr];
    KEYMAP::const_iterator it = keys.find(cAttr);
    const std::string value = it != keys.end() ? it->second : std::string();
    if (pValue && size > 0) {
        // At most size - 1 bytes are copied, so size 1 yields an empty string.
        size_t count = value.size() < size - 1 ? value.size() : size - 1;
        memcpy(pValue, value.data(), count);
        pValue[count] = '\0';
    }
    return INI_SUCCESS;
}

int CIni::GetInt(const char* mAttr, const char* cAttr)
{
    memset(m_szKey, 0, sizeof(m_szKey));
    GetKey(mAttr, cAttr, m_szKey, sizeof(m_szKey));
    // A missing or non-numeric value gives 0; the value is first cut to 255 characters by m_szKey.
    long value = strtol(m_szKey, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::string CIni::GetStr(const char* mAttr, const char* cAttr)
{
    memset(m_szKey, 0, sizeof(m_szKey));
    // The value is cut to 255 characters by m_szKey.
    GetKey(mAttr, cAttr, m_szKey, sizeof(m_szKey));
    return m_szKey;
}

// A small reader of INI-style text files: sections of key=value lines.
#ifndef TARVO_INI_INI_H
#define TARVO_INI_INI_H

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

typedef std::map<std::string, std::string> KEYMAP;
typedef std::map<std::string, KEYMAP> MAINKEYMAP;

typedef enum {
    INI_SUCCESS = 0,
    INI_ERROR = 1,
    INI_OPENFILE_ERROR = 2,
    INI_NO_ATTR = 3,
} INI_RES;

class CIni {
public:
    CIni();
    virtual ~CIni();

    // Reads the whole file into the table; the file stays open until
    // CloseFile. A file already open is closed first.
    INI_RES OpenFile(const char* pathName, const char* type);
    INI_RES CloseFile();

    // Copies the value (empty when missing) into pValue, cut to size bytes
    // with its terminating zero. A missing section is added, empty.
    INI_RES GetKey(const char* mAttr, const char* cAttr, char* pValue, size_t size);
    int GetInt(const char* mAttr, const char* cAttr);
    std::string GetStr(const char* mAttr, const char* cAttr);
    void Enum() {}

private:
    CIni(const CIni&) = delete;
    CIni& operator=(const CIni&) = delete;

    FILE* m_fp;
    char m_szKey[256];
    MAINKEYMAP m_Map;
};

#endif

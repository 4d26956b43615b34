#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Reads a tab-separated text file line by line through one 16,384-byte buffer, never holding more of the file than
// that buffer and the line being read.
//
// A line ends with CR LF, also when the CR is the last byte of one block and the LF the first of the next; a lone
// LF is not a line end and stays inside the value. A file that holds no CR LF at all (made on Linux) ends its lines
// with LF instead. Values are separated by TAB; there is no quoting. The last line may end without a line break.
//
// Encoding: a file that starts with the UTF-8 byte-order mark, or whose bytes are all well-formed UTF-8, is read as
// UTF-8 (the mark is skipped); any other file is read in the ANSI code page given to OpenFile (the system's
// "client.ini" setting by default). Deciding this and the line end reads the file through once, block by block, when
// it is opened.
//
//   TStrFile f;
//   f.OpenFile(path);
//   while (f.ReadLine())
//       use(f.Strings);
//
// Errors are ExceptionPos: a file that cannot be opened or read, a code page that is not supported. Any thread, one
// at a time.
class TStrFile
{
public:
    static constexpr int BufSize = 16384;

    TStrFile();
    ~TStrFile();
    TStrFile(const TStrFile &) = delete;
    TStrFile &operator=(const TStrFile &) = delete;

    // Closes any open file and opens this one for reading. ACodePage 0 takes the system's code page.
    void OpenFile(const QString &AFileName, int ACodePage = 0);
    void CloseFile();
    bool IsOpen() const { return FS.isOpen(); }
    QString FileName() const { return FS.fileName(); }
    // Whether the file is read as UTF-8.
    bool Utf8() const { return m_utf8; }
    // Whether lines end with LF alone (the file holds no CR LF).
    bool LfEnds() const { return m_lfEnds; }

    // Reads the next line into Strings; false at the end of the file (nothing left).
    bool ReadLine();
    // Back to the first line; the buffer is refilled on the next read.
    void StartPos();
    // The part of the file consumed, in whole percent.
    int Proc() const;

    // The values of the last line read.
    QStringList Strings;

private:
    bool Fill();
    void AddValue(const char *AData, qsizetype ASize);
    QString Decode(const char *AData, qsizetype ASize) const;

    QFile FS;
    char Buf[BufSize];
    int BufPos = 0;
    int ReadCount = 0;
    // The start of the text after the byte-order mark.
    qint64 m_dataStart = 0;
    bool m_utf8 = false;
    bool m_lfEnds = false;
    int m_codePage = 0;
    // The bytes of a value that goes on in the next block.
    QByteArray m_pending;
};

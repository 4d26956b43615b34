#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The encoding an export file is written in: the system's ANSI code page ("client.ini", 1251 by default) or UTF-8
// (without byte-order mark). The import reads both.
enum class TExportEncoding { CodePage, Utf8 };

// Writes a tab-separated export file: a header line of captions, then one line per record, values separated by
// TAB and lines by CR LF. A line break is written before each record, so the file ends after the last value (a
// file without records holds the header alone). Nothing is quoted: every CR that stands before an LF inside a value
// is left out ("\r\n" and "\r\r\n" are written as a lone LF, which the import keeps inside the value), so that no
// record line ever breaks; a TAB inside a value is written as a space, since a TAB cannot be told from a separator. The file is written through a buffer as records come and never held in memory; every record handed
// over is complete in the file once Close (or the destructor) has run.
//
//   TExportFile f;
//   f.Open(path, TExportEncoding::Utf8);
//   f.WriteHeader({"Название", "Сумма"});
//   f.WriteRecord({"ООО «Заря»", "12,50"});
//   f.Close();
//
// Errors are ExceptionPos ("Не удалось создать файл \"%s\": %s.", "Ошибка записи в файл \"%s\": %s."). Any
// thread, one at a time.
class TExportFile
{
public:
    TExportFile() = default;
    ~TExportFile();
    TExportFile(const TExportFile &) = delete;
    TExportFile &operator=(const TExportFile &) = delete;

    // Creates the file or empties an existing one. ACodePage 0 takes the system's code page.
    void Open(const QString &AFileName, TExportEncoding AEncoding, int ACodePage = 0);
    // Writes what is buffered and closes the file; nothing when it is not open.
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }

    void WriteHeader(const QStringList &ACaptions);
    void WriteRecord(const QStringList &AValues);
    // The records written since Open.
    int Count() const { return m_count; }

    // A value as the file holds it: CRs before an LF are left out, TAB becomes a space.
    static QString FileValue(const QString &AValue);

private:
    void WriteLine(const QStringList &AValues);
    void Flush();

    QFile m_file;
    TExportEncoding m_encoding = TExportEncoding::CodePage;
    int m_codePage = 0;
    QString m_line;
    QByteArray m_buf;
    int m_count = 0;
};

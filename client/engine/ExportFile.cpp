/*
 * Streams tab-separated lines into a file. WriteHeader and WriteRecord build each line in m_line,
 * and WriteLine turns that line into UTF-8 or code-page bytes and appends them to m_buf. Flush
 * passes m_buf to the file each time it reaches FlushSize bytes, and Close passes whatever is
 * left. Open must come first: it closes any earlier file, so that file's buffered lines reach it
 * before the new file is created.
 */
#include "client/engine/ExportFile.h"

#include "client/core/ClientSettings.h"
#include "foundation/AnsiCodePage.h"
#include "foundation/ExceptionPos.h"

namespace {

// 65,536 bytes: WriteLine flushes once the buffer holds at least this much, so one flush may write
// a little more.
constexpr qsizetype FlushSize = 1 << 16;

} // namespace

TExportFile::~TExportFile()
{
    try {
        // A flush error is swallowed here, since an exception leaving a destructor ends the
        // program; call Close yourself to learn of write errors.
        Close();
    } catch (...) {
    }
}

void TExportFile::Open(const QString &AFileName, TExportEncoding AEncoding, int ACodePage)
{
    Close();
    m_encoding = AEncoding;
    m_codePage = ACodePage ? ACodePage : ClientSettings::Read().AnsiCodePage;
    if (m_encoding == TExportEncoding::CodePage)
        AnsiCodePage::FromUnicode(QString(), m_codePage); // raises for a code page that is not supported
    m_file.setFileName(AFileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseErrFmt(QStringLiteral("Не удалось создать файл \"%s\": %s."), {AFileName, m_file.errorString()});
    m_count = 0;
    m_buf.clear();
}

void TExportFile::Close()
{
    if (!m_file.isOpen())
        return;
    try {
        Flush();
    } catch (...) {
        // The file is closed even when the flush fails, so IsOpen reads false afterwards and a
        // later Close or the destructor does nothing.
        m_file.close();
        throw;
    }
    m_file.close();
}

void TExportFile::WriteHeader(const QStringList &ACaptions)
{
    WriteLine(ACaptions);
}

void TExportFile::WriteRecord(const QStringList &AValues)
{
    // The break comes before the record and not after it. Header "A\tB" followed by record "1\t2"
    // becomes "A\tB\r\n1\t2", with nothing after the last value.
    m_line = QStringLiteral("\r\n");
    WriteLine(AValues);
    ++m_count;
}

QString TExportFile::FileValue(const QString &AValue)
{
    QString v = AValue;
    if (v.contains(QLatin1Char('\t')))
        v.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Every CR before an LF is left out, also in "\r\r\n": the reader ends a record at any CR LF. A CR anywhere else
    // stays, since a lone CR does not end a line.
    while (v.contains(QStringLiteral("\r\n")))
        v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return v;
}

void TExportFile::WriteLine(const QStringList &AValues)
{
    for (qsizetype i = 0; i < AValues.size(); ++i) {
        if (i > 0)
            m_line += QLatin1Char('\t');
        const QString &v = AValues[i];
        // Only a value holding a TAB or a CR goes through FileValue; any other value is appended
        // as it stands.
        if (v.contains(QLatin1Char('\t')) || v.contains(QLatin1Char('\r')))
            m_line += FileValue(v);
        else
            m_line += v;
    }
    if (m_encoding == TExportEncoding::Utf8)
        m_buf += m_line.toUtf8();
    else
        m_buf += AnsiCodePage::FromUnicode(m_line, m_codePage);
    m_line.clear();
    if (m_buf.size() >= FlushSize)
        Flush();
}

void TExportFile::Flush()
{
    if (m_buf.isEmpty())
        return;
    const qint64 written = m_file.write(m_buf);
    // The buffer is emptied before the result is checked, so bytes that failed to write are not
    // tried again by Close.
    m_buf.clear();
    if (written < 0 || !m_file.flush())
        RaiseErrFmt(QStringLiteral("Ошибка записи в файл \"%s\": %s."), {m_file.fileName(), m_file.errorString()});
}

/*
 * Builds minimal Word packages with libzip and reads them back two ways: as the plain text
 * LibreOffice converts them to, and as the raw XML of the main part. RunXml and ParXml compose
 * runs and paragraphs. Write wraps that body in a document and zips it with the content-types and
 * relationships parts. LibreText and BodyXml report problems as gtest failures and then return an
 * empty string.
 */
#include "tests/outputcore/DocxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace DocxFiles {

namespace {

// The override marks /word/document.xml, the part Write adds, as the package's main document.
const char *const ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The package's root relationship, which points readers to word/document.xml.
const char *const Rels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// libzip reads a buffer source only when the archive is closed, so the bytes are copied into keep,
// which the caller holds until zip_close. The ASSERTs return from here on failure and leave the
// test failed.
void AddPart(zip_t *z, const char *name, const QByteArray &data, std::vector<QByteArray> &keep)
{
    keep.push_back(data);
    zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8), 0);
}

} // namespace

QString RunXml(const QString &AText, bool ABold)
{
    // toHtmlEscaped turns &, < and > into entities, so "a < b" becomes "a &lt; b" and the text
    // cannot break the XML. xml:space keeps a run's leading and trailing spaces, such as the one
    // in "Заказ ".
    QString t = AText.toHtmlEscaped();
    return QStringLiteral("<w:r>") + (ABold ? QStringLiteral("<w:rPr><w:b/></w:rPr>") : QString()) +
           QStringLiteral("<w:t xml:space=\"preserve\">") + t + QStringLiteral("</w:t></w:r>");
}

QString ParXml(const QString &ARuns)
{
    return QStringLiteral("<w:p>") + ARuns + QStringLiteral("</w:p>");
}

void Write(const QString &APath, const QString &ABodyXml)
{
    const QByteArray doc =
        ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         ABodyXml + "<w:sectPr/></w:body></w:document>")
            .toUtf8();
    int err = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t *z = zip_open(QFile::encodeName(APath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    std::vector<QByteArray> keep;
    // Reserved so the vector does not reallocate while zip sources point into its arrays.
    keep.reserve(4);
    AddPart(z, "[Content_Types].xml", ContentTypes, keep);
    AddPart(z, "_rels/.rels", Rels, keep);
    AddPart(z, "word/document.xml", doc, keep);
    ASSERT_EQ(zip_close(z), 0);
}

QString LibreText(const QString &APath)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
        return {};
    }
    // A fresh output folder for each call, so an earlier conversion's .txt is never read.
    QTemporaryDir out;
    // A profile of this test program's own, so that parallel tests and a running office do not meet; made once.
    static QTemporaryDir profile;
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), out.path(), APath});
    // Three minutes leaves room for a cold office start; on a timeout the process is killed.
    if (!p.waitForFinished(180000)) {
        p.kill();
        ADD_FAILURE() << "LibreOffice did not finish converting " << APath.toStdString();
        return {};
    }
    // The converter names its output after the input, for example order1.docx gives order1.txt.
    QFile f(out.path() + QLatin1Char('/') + QFileInfo(APath).completeBaseName() + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibreOffice did not convert " << APath.toStdString() << ": "
                      << p.readAllStandardError().toStdString() << p.readAllStandardOutput().toStdString();
        return {};
    }
    QString text = QString::fromUtf8(f.readAll());
    // A byte-order mark is dropped and Windows line ends become \n, so tests can match text such
    // as "1\nНоутбук".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString BodyXml(const QString &APath)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(APath).constData(), ZIP_RDONLY, &err);
    if (!z) {
        ADD_FAILURE() << "cannot open " << APath.toStdString();
        return {};
    }
    QByteArray data;
    zip_stat_t st;
    // A package without word/document.xml yields an empty string.
    if (zip_stat(z, "word/document.xml", 0, &st) == 0) {
        data.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(z, "word/document.xml", 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    // Closes the read-only archive without writing anything back.
    zip_discard(z);
    return QString::fromUtf8(data);
}

} // namespace DocxFiles

/*
 * Tests TDocxDoc, which opens a .docx template, replaces bracketed placeholders, copies table rows
 * and saves the result to another file. Each template is built by the DocxFiles helpers Write,
 * ParXml and RunXml. The result is read back both as body XML through BodyXml and as plain text
 * through LibreText, so a test checks both the markup written and the text it reads as. Files that
 * are missing, that are not packages or that unpack to too much are refused with an ExceptionPos
 * that names the file, and the document stays unopened.
 */
#include "client/outputcore/DocxDoc.h"
#include "foundation/ExceptionPos.h"
#include "tests/outputcore/DocxFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

using namespace DocxFiles;

namespace {

// SHA-256 of the file's bytes, used to show that the template is byte-for-byte the same after
// SaveAs. If the file cannot be opened, readAll gives no bytes and the hash is that of empty
// input.
QByteArray FileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// "[Клиент]" typed with a spelling mark, a bold start and a revision in the middle, as word processors store it.
QString SplitPlaceholder()
{
    // Five runs. The placeholder spans three of them: "[Кли" (bold), "ен" (bold, inside a revision
    // between spelling marks) and "т]" (not bold). Replacement must match across run borders and
    // skip the markup between them.
    return ParXml(RunXml(QStringLiteral("Клиент: ")) + RunXml(QStringLiteral("[Кли"), true) +
               QStringLiteral("<w:proofErr w:type=\"spellStart\"/><w:ins w:id=\"1\" w:author=\"a\">") +
               RunXml(QStringLiteral("ен"), true) + QStringLiteral("</w:ins><w:proofErr w:type=\"spellEnd\"/>") +
               RunXml(QStringLiteral("т]"), false) + RunXml(QStringLiteral(", спасибо.")));
}

// Each cell has a fixed 2000-wide column; only the "[N]" cell gets RunXml's flag, the same bold
// flag used for the split placeholder's start.
QString Row(const QStringList &cells)
{
    QString r = QStringLiteral("<w:tr>");
    for (const QString &c : cells)
        r += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>") + ParXml(RunXml(c, c == "[N]")) +
             QStringLiteral("</w:tc>");
    return r + QStringLiteral("</w:tr>");
}

// The grid's column count is taken from the first row, so rows must not be empty and every row
// should have as many cells.
QString Table(const QList<QStringList> &rows)
{
    QString t = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>");
    for (int i = 0; i < rows.first().size(); ++i)
        t += QStringLiteral("<w:gridCol w:w=\"2000\"/>");
    t += QStringLiteral("</w:tblGrid>");
    for (const QStringList &r : rows)
        t += Row(r);
    return t + QStringLiteral("</w:tbl>");
}

class DocxDocTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Members are set up in declaration order, so dir exists before these paths are taken from it.
    QString tmpl = dir.filePath(QStringLiteral("tmpl.docx"));
    QString out = dir.filePath(QStringLiteral("out.docx"));
};

TEST_F(DocxDocTest, ReplacesThroughSplitRunsKeepingFormatAndTemplate)
{
    // 600 'x', whose first 6 become "Начало", then "Конец" appended: 605 characters, long enough
    // to check that a value is not cut short.
    const QString longValue = QString(600, QLatin1Char('x')).replace(0, 6, QStringLiteral("Начало")) + "Конец";
    Write(tmpl, SplitPlaceholder() + ParXml(RunXml(QStringLiteral("Примечание: [Примечание]."))) +
                    ParXml(RunXml(QStringLiteral("Длинное: [Длинное]"))) +
                    ParXml(RunXml(QStringLiteral("[Клиент] и снова [Клиент]"))));
    const QByteArray before = FileHash(tmpl);

    TDocxDoc doc;
    doc.OpenNew(tmpl);
    // The value holds its own placeholder: replacing must not run forever or replace it again.
    EXPECT_EQ(doc.ReplaceAll(QStringLiteral("[Клиент]"), QStringLiteral("ООО «Север» [Клиент]")), 3);
    EXPECT_EQ(doc.ReplaceAll(QStringLiteral("[Примечание]"), QStringLiteral("a < b && c > d\nвторая строка\tтаб")),
              1);
    EXPECT_EQ(doc.ReplaceAll(QStringLiteral("[Длинное]"), longValue), 1);
    // A placeholder that is not in the document gives 0 and leaves the document unchanged.
    EXPECT_EQ(doc.ReplaceAll(QStringLiteral("[Нет такого]"), QStringLiteral("x")), 0);
    doc.SaveAs(out);
    EXPECT_EQ(FileHash(tmpl), before) << "the template file changed";

    // The value takes the bold formatting of the run where the placeholder began.
    const QString xml = BodyXml(out);
    // The replaced run keeps the bold of "[Кли", the run where the match began, and has
    // xml:space="preserve" on its text.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">ООО «Север» [Клиент]</w:t>")))
        << xml.toStdString();
    // The XML special characters are escaped, and the newline becomes a <w:br/> right after the
    // text before it.
    EXPECT_TRUE(xml.contains(QStringLiteral("a &lt; b &amp;&amp; c &gt; d</w:t><w:br/>"))) << xml.toStdString();

    const QString text = LibreText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Клиент: ООО «Север» [Клиент], спасибо.\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Примечание: a < b && c > d\nвторая строка\tтаб.\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Длинное: ") + longValue + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ООО «Север» [Клиент] и снова ООО «Север» [Клиент]")))
        << text.toStdString();
}

TEST_F(DocxDocTest, RepeatsTableRowsAndDeletesTheTemplateRow)
{
    Write(tmpl, ParXml(RunXml(QStringLiteral("Строки:"))) +
                    Table({{"№", "Товар", "Кол-во"}, {"[N]", "[1:Товар]", "[1:Кол-во]"}, {"", "Итого", "6"}}) +
                    ParXml(RunXml(QStringLiteral("[1:Вне таблицы]"))));
    TDocxDoc doc;
    doc.OpenNew(tmpl);
    // A placeholder outside any table is found but has no row to copy.
    const TDocxDoc::TFound outside = doc.Find(QStringLiteral("[1:Вне таблицы]"));
    ASSERT_TRUE(outside.Found());
    EXPECT_FALSE(outside.InTable());
    EXPECT_FALSE(doc.Find(QStringLiteral("[1:Цена]")).Found());

    const TDocxDoc::TFound f = doc.Find(QStringLiteral("[1:Кол-во]"));
    ASSERT_TRUE(f.InTable());
    const QStringList goods = {QStringLiteral("Ноутбук"), QStringLiteral("Мышь"), QStringLiteral("Бумага")};
    for (int i = 0; i < goods.size(); ++i) {
        // Each new row is a copy of the template row, placeholders included, placed before it. So
        // the rows come out as 1, 2, 3 and the template row stays last until it is deleted.
        pugi::xml_node row = doc.AddRowBefore(f.Row);
        EXPECT_EQ(doc.ReplaceIn(row, QStringLiteral("[N]"), QString::number(i + 1)), 1);
        doc.ReplaceIn(row, QStringLiteral("[1:Товар]"), goods[i]);
        doc.ReplaceIn(row, QStringLiteral("[1:Кол-во]"), QString::number(i + 1));
    }
    // Deleting the template row removes the last copy of its placeholders, as the Find below
    // shows.
    doc.DeleteRow(f.Row);
    EXPECT_FALSE(doc.Find(QStringLiteral("[1:Товар]")).Found());
    doc.SaveAs(out);

    const QString text = LibreText(out);
    const qsizetype head = text.indexOf(QStringLiteral("Товар"));
    qsizetype at = head;
    // Each good must appear after the previous one, starting from the header "Товар"; "Итого",
    // from the row after the template, must follow them all.
    for (int i = 0; i < goods.size(); ++i) {
        const qsizetype next = text.indexOf(goods[i], at);
        EXPECT_GT(next, at) << goods[i].toStdString() << " out of order in\n" << text.toStdString();
        at = next;
    }
    EXPECT_GT(text.indexOf(QStringLiteral("Итого")), at);
    EXPECT_FALSE(text.contains(QStringLiteral("[N]"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[1:Товар]"))) << text.toStdString();
}

TEST_F(DocxDocTest, ControlCharactersBecomeBreaksAndTabsOrAreLeftOut)
{
    Write(tmpl, ParXml(RunXml(QStringLiteral("Текст: [Текст]."))));
    TDocxDoc doc;
    doc.OpenNew(tmpl);
    // Traced: the tab is kept, and "\r\n", "\r" and "\n" each become one break, giving
    // "a\tb\nc\nd\ne". The remaining control characters, 1 to 0x1F, are appended and must vanish,
    // so "конец" directly follows "e".
    QString value = QStringLiteral("a\tb\r\nc\rd\ne");
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != u'\t' && c != u'\n' && c != u'\r')
            value += QChar(c);
    value += QStringLiteral("конец");
    EXPECT_EQ(doc.ReplaceAll(QStringLiteral("[Текст]"), value), 1);
    doc.SaveAs(out);
    // The word processor opens the document and reads every break and tab; nothing else is left of the others.
    const QString text = LibreText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Текст: a\tb\nc\nd\neконец.\n"))) << text.toStdString();
}

TEST_F(DocxDocTest, APackageThatUnpacksToMoreThanItsLimitIsRefusedUnread)
{
    // A few hundred kilobytes of packed zeros that unpack to 320 MB.
    const QString bomb = dir.filePath(QStringLiteral("bomb.docx"));
    Write(bomb, ParXml(RunXml(QStringLiteral("[Текст]"))));
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(bomb).constData(), 0, &err);
    ASSERT_NE(z, nullptr);
    // 20 entries of 16 MiB of zeros give 320 MiB unpacked, above the 256 MB limit in the expected
    // message.
    const QByteArray zeros(16 * 1024 * 1024, '\0');
    for (int i = 0; i < 20; ++i) {
        // With freep 0, libzip reads from zeros without taking ownership, so the buffer must
        // outlive zip_close, where the data is written.
        zip_source_t *src = zip_source_buffer(z, zeros.constData(), zip_uint64_t(zeros.size()), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t at =
            zip_file_add(z, QStringLiteral("word/media/zeros%1.bin").arg(i).toUtf8().constData(), src, 0);
        ASSERT_GE(at, 0);
        // Deflate at level 1 still packs the zeros small enough for the size check below.
        zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(z), 0);
    EXPECT_LT(QFileInfo(bomb).size(), 3 * 1024 * 1024);

    TDocxDoc doc;
    try {
        doc.OpenNew(bomb);
        ADD_FAILURE() << "opened the package";
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Документ \"%1\" слишком велик: его части занимают в распакованном виде "
                                              "больше 256 МБ.")
                                   .arg(bomb));
    }
    // A refused package leaves the document unopened, not half loaded.
    EXPECT_FALSE(doc.Opened());
}

TEST_F(DocxDocTest, BadFilesAreNamedInTheError)
{
    const QString plain = dir.filePath(QStringLiteral("plain.docx"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a package");
    f.close();
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.docx")),
         QStringLiteral("Файл документа \"%1\" не найден.").arg(dir.filePath(QStringLiteral("missing.docx")))},
        {plain, QStringLiteral("Файл \"%1\" не является документом Word (.docx).").arg(plain)},
    };
    // A fresh document for each case, so one failure cannot affect the next.
    for (const auto &c : cases) {
        TDocxDoc doc;
        try {
            doc.OpenNew(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const ExceptionPos &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_FALSE(doc.Opened());
    }
}

} // namespace

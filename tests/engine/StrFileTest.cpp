// Reading tab-separated files: line ends, block boundaries, short lines and the encodings a file may come in.

#include "client/engine/StrFile.h"
#include "foundation/ExceptionPos.h"
#include "tests/support/Printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Lines = QList<QStringList>;

class StrFileTest : public ::testing::Test
{
protected:
    QString Write(const QByteArray &ABytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.txt").arg(++m_files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
        return path;
    }

    // Every line of the file, read as the import reads it (code page 1251 unless the file is UTF-8).
    Lines ReadAll(const QByteArray &ABytes, TStrFile *AFile = nullptr)
    {
        TStrFile own;
        TStrFile &f = AFile ? *AFile : own;
        f.OpenFile(Write(ABytes), 1251);
        Lines lines;
        while (f.ReadLine())
            lines << f.Strings;
        return lines;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

QString Cp(const char *AUtf8)
{
    return QString::fromUtf8(AUtf8);
}

} // namespace

TEST_F(StrFileTest, LinesEndWithCrLfOrInFilesWithoutCrLfWithLfAndShortLinesKeepTheirValues)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        Lines lines;
    };
    const QList<Case> cases{
        {"header and rows", "A\tB\r\n1\t2\r\n", {{"A", "B"}, {"1", "2"}}},
        {"last line without CR LF", "A\tB\r\n1\t2", {{"A", "B"}, {"1", "2"}}},
        {"lone LF stays in the value", "A\tB\r\nx\ny\tz\r\n", {{"A", "B"}, {"x\ny", "z"}}},
        // A file without any CR LF was made on Linux: LF ends its lines, and a CR stays in the value.
        {"a file without CR LF ends lines with LF", "A\tB\n1\t2\nx\ry\n", {{"A", "B"}, {"1", "2"}, {"x\ry"}}},
        {"LF lines, the last without LF", "A\n\n1", {{"A"}, {""}, {"1"}}},
        {"lone CR stays in the value", "a\rb\tc\r\n", {{"a\rb", "c"}}},
        {"short line", "A\tB\tC\r\n1\r\n\t2\r\n", {{"A", "B", "C"}, {"1"}, {"", "2"}}},
        {"empty last value", "A\t\r\n", {{"A", ""}}},
        {"empty line", "A\r\n\r\nB\r\n", {{"A"}, {""}, {"B"}}},
        {"empty file", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
}

TEST_F(StrFileTest, CrLfSplitAcrossTwoBlocksEndsTheLine)
{
    // "H\r\n" and a value whose CR is the last byte of the first 16,384-byte block and whose LF starts the next.
    const QByteArray value(TStrFile::BufSize - 4, 'x');
    const Lines split = ReadAll("H\r\n" + value + "\r\nnext\r\n");
    ASSERT_EQ(split.size(), 3);
    EXPECT_EQ(split[1], QStringList{QString::fromLatin1(value)});
    EXPECT_EQ(split[2], QStringList{QStringLiteral("next")});

    // A lone LF at the start of a block stays in the value; a CR at the end of a block followed by other text too.
    const QByteArray lf = "H\r\n" + QByteArray(TStrFile::BufSize - 3, 'a') + "\nb\r\n";
    EXPECT_EQ(ReadAll(lf)[1], QStringList{QString::fromLatin1(QByteArray(TStrFile::BufSize - 3, 'a') + "\nb")});
    const QByteArray cr = "H\r\n" + QByteArray(TStrFile::BufSize - 4, 'a') + "\rb\r\n";
    // In a file without CR LF an LF at the start of a block ends the line; a CR LF that only the second block
    // completes makes the file a CR LF file.
    EXPECT_EQ(ReadAll(QByteArray(TStrFile::BufSize, 'a') + "\nb").size(), 2);
    EXPECT_EQ(ReadAll(QByteArray(TStrFile::BufSize - 1, 'a') + "\r\nb\nc").size(), 2);
    EXPECT_EQ(ReadAll(cr)[1], QStringList{QString::fromLatin1(QByteArray(TStrFile::BufSize - 4, 'a') + "\rb")});

    // Values longer than a block, and a TAB as the last byte of a block.
    const QByteArray longValue(3 * TStrFile::BufSize + 17, 'y');
    const QByteArray tabAtEnd = QByteArray(TStrFile::BufSize - 1, 'c') + "\td\r\n";
    const Lines big = ReadAll("H\tI\r\n" + longValue + "\tz\r\n" + tabAtEnd);
    ASSERT_EQ(big.size(), 3);
    EXPECT_EQ(big[1], (QStringList{QString::fromLatin1(longValue), QStringLiteral("z")}));
    EXPECT_EQ(big[2], (QStringList{QString::fromLatin1(QByteArray(TStrFile::BufSize - 1, 'c')), QStringLiteral("d")}));
}

TEST_F(StrFileTest, Utf8FilesAreReadAsUtf8AndOthersInTheCodePage)
{
    const QString name = Cp("Наименование"), city = Cp("Санкт-Петербург «Север»");
    const QByteArray utf8 = (name + QStringLiteral("\tГород\r\n1\t") + city + QStringLiteral("\r\n")).toUtf8();
    const Lines expected{{name, Cp("Город")}, {QStringLiteral("1"), city}};

    TStrFile f;
    EXPECT_EQ(ReadAll(utf8, &f), expected);
    EXPECT_TRUE(f.Utf8());
    // The byte-order mark of a spreadsheet's "UTF-8" export is not part of the first column's name.
    EXPECT_EQ(ReadAll("\xEF\xBB\xBF" + utf8, &f), expected);
    EXPECT_TRUE(f.Utf8());
    // Windows-1251 bytes are not UTF-8: the system's code page applies.
    const QByteArray cp1251 = "\xC8\xEC\xFF\t\xAB\xC2\xE5\xEA\xF2\xEE\xF0\xBB\r\n";
    EXPECT_EQ(ReadAll(cp1251, &f), (Lines{{Cp("Имя"), Cp("«Вектор»")}}));
    EXPECT_FALSE(f.Utf8());
    // UTF-8 text cut into two blocks is still one character.
    const QByteArray cut = QByteArray(TStrFile::BufSize - 1, 'a') + Cp("ж").toUtf8();
    EXPECT_EQ(ReadAll(cut, &f), (Lines{{QString::fromLatin1(QByteArray(TStrFile::BufSize - 1, 'a')) + Cp("ж")}}));
    EXPECT_TRUE(f.Utf8());

    // A file in a code page the system does not support cannot be read.
    TStrFile g;
    try {
        g.OpenFile(Write(cp1251), 866);
        ADD_FAILURE() << "code page 866 was accepted";
    } catch (const ExceptionPos &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("кодовая страница 866 не поддерживается"))) << e.message().toStdString();
    }
    EXPECT_FALSE(g.IsOpen());
}

TEST_F(StrFileTest, ProgressComesFromThePositionAndStartPosRereads)
{
    TStrFile f;
    QByteArray bytes = "\xEF\xBB\xBFH\r\n";
    for (int i = 0; i < 4000; ++i)
        bytes += QByteArray::number(i).rightJustified(8, '0') + "\r\n";
    f.OpenFile(Write(bytes), 1251);
    ASSERT_TRUE(f.ReadLine());
    EXPECT_EQ(f.Strings, QStringList{QStringLiteral("H")});
    EXPECT_EQ(f.Proc(), 0);
    int lines = 0, half = -1;
    while (f.ReadLine())
        if (++lines == 2000)
            half = f.Proc();
    EXPECT_EQ(lines, 4000);
    EXPECT_EQ(half, 50);
    EXPECT_EQ(f.Proc(), 100);
    f.StartPos();
    ASSERT_TRUE(f.ReadLine());
    EXPECT_EQ(f.Strings, QStringList{QStringLiteral("H")});

    EXPECT_THROW(f.OpenFile(m_dir.filePath(QStringLiteral("missing.txt"))), ExceptionPos);
    EXPECT_FALSE(f.IsOpen());
}

/*
 * Tests filling Word templates from database records, both in the template engine and in the
 * dbadmin fill command. A template keeps its fields in trees, one per link, each found by its Tag.
 * A test builds these trees with AddItem on one TTmplDoc and saves them, then fills with a second
 * object that loads the saved trees. Filling calls SetId, OpenDoc and Fill in that order, and
 * Doc().SaveAs writes the result, which is read back as LibreOffice's text or as body XML. The
 * cases cover split placeholders, repeated table rows, reported errors, the lookup of shipped
 * template files and the user's rights.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/outputcore/TmplDoc.h"
#include "database/lib/DbAdmin.h"
#include "foundation/ExceptionPos.h"
#include "tests/outputcore/DocxFiles.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"
#include "tests/support/database/DbAdminRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DocxFiles;

namespace {

// The Tag of the order-lines tree; the same number prefixes line placeholders such as
// "[38:Товар]".
constexpr qint64 LinesDep = 38;

// Adds an item for fld under parent, or under the root, which is created on first use. The name is
// set only when one is given, and Parent is set beside the item's place in TblItList.
TTblIt *AddItem(TTblTree &tree, TFld *fld, const QString &name = QString(), TTblIt *parent = nullptr)
{
    if (!tree.Root)
        tree.Root = std::make_unique<TTblIt>(ObjList());
    TTblIt *under = parent ? parent : tree.Root.get();
    TTblIt *item = under->TblItList.Add(std::make_unique<TTblIt>(ObjList()));
    item->Parent = under;
    item->SetFld(fld);
    if (!name.isEmpty())
        item->SetName(name);
    return item;
}

// Finds the tree whose Tag equals the link id. Throwing instead of returning fails the test with a
// message when the template has no such tree.
TTblTree &TreeOf(TTmplDoc &t, qint64 depId)
{
    for (auto &tree : t.TblTreeList)
        if (tree->Tag == depId)
            return *tree;
    throw std::runtime_error("no tree for the link");
}

QString Cell(const QString &text)
{
    return QStringLiteral("<w:tc>") + ParXml(RunXml(text)) + QStringLiteral("</w:tc>");
}

// Declares three grid columns and writes one single-run paragraph per cell; the rows passed here
// have three cells each.
QString Table(const QList<QStringList> &rows)
{
    QString t = QStringLiteral("<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>");
    for (const QStringList &r : rows) {
        t += QStringLiteral("<w:tr>");
        for (const QString &c : r)
            t += Cell(c);
        t += QStringLiteral("</w:tr>");
    }
    return t + QStringLiteral("</w:tbl>");
}

class TmplDocTest : public ::testing::Test
{
protected:
    EngineDb e;
    QTemporaryDir dir;

    // A TMDC row of the orders object for a file; returns its key.
    qint64 AddTemplate(const QString &file)
    {
        return e.Insert(QStringLiteral("TMDC"),
                        {QStringLiteral("TMDC_NAME"), QStringLiteral("TMDC_FILE"), QStringLiteral("OBJ_ID")},
                        {QStringLiteral("Проверка"), file, e.Obj(QStringLiteral("ORD"))->Id()});
    }
    // Formats a single query value the way the program shows that field type, so the expectations
    // match whatever date and number format applies.
    QString Fmt(const QString &sql, TFldType type)
    {
        return e.db.VarToStrByFldType(e.Value(sql), type, true);
    }
};

TEST_F(TmplDocTest, ShippedOrderFormFillsFromBothSpellingsOfItsFolder)
{
    // Template 1 is the shipped order form, named relative to the program with Windows separators.
    TTmplDoc t(true);
    t.SetId(1);
    EXPECT_EQ(t.FileName, QStringLiteral(".\\templates\\order.docx"));
    ASSERT_EQ(t.TblTreeList.size(), 3u) << "the order's own fields, its lines and its payments";
    EXPECT_TRUE(t.TblTreeList[0]->Root);
    EXPECT_TRUE(TreeOf(t, LinesDep).Root);
    // OpenDoc has to come before Fill, which writes into the opened document.
    t.OpenDoc(true);
    t.Fill(1);
    const QString out = dir.filePath(QStringLiteral("order1.docx"));
    t.Doc().SaveAs(out);

    const QString text = LibreText(out);
    for (const QString &value :
         {QStringLiteral("Заказ № 2024-001 от ") + Fmt(QStringLiteral("select ORD_DATE from ORD where ORD_ID = 1"), ftDate),
          QStringLiteral("Клиент: ООО «Северный ветер»"),
          QStringLiteral("Итого: ") + Fmt(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 1"), ftNum182) +
              QStringLiteral(" руб.")})
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << " not in\n" << text.toStdString();
    // LibreOffice puts each table cell on its own line, so a row number and the goods name in the
    // next cell appear as "1\nНоутбук 15"\n". The second row must come after the first.
    const qsizetype first = text.indexOf(QStringLiteral("1\nНоутбук 15\"\n"));
    const qsizetype second = text.indexOf(QStringLiteral("2\nМышь беспроводная\n"));
    EXPECT_GT(first, 0) << text.toStdString();
    EXPECT_GT(second, first) << text.toStdString();
    // Any '[' left behind would be a placeholder that was not replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();

    // Filled documents are written under new names after the template and the record.
    const QString folder = dir.filePath(QStringLiteral("Заполненные"));
    const QString name = QStringLiteral("Бланк заказа № 2024-001 от ") +
                         Fmt(QStringLiteral("select ORD_DATE from ORD where ORD_ID = 1"), ftDate);
    TTmplDoc again(true);
    again.SetId(1);
    // Filling the same record twice into one folder keeps the first file and gives the second the
    // suffix " (2)".
    EXPECT_EQ(QFileInfo(again.FillToFolder(1, folder)).fileName(), name + QStringLiteral(".docx"));
    EXPECT_EQ(QFileInfo(again.FillToFolder(1, folder)).fileName(), name + QStringLiteral(" (2).docx"));

    // dbadmin fills the same template, named with either separator, and refuses to write over a file.
    for (const QString &name : {QStringLiteral(".\\templates\\order.docx"), QStringLiteral("./templates/order.docx")}) {
        e.Exec(QStringLiteral("update TMDC set TMDC_FILE = :F where TMDC_ID = 1"), {name});
        // A '/' at index 1 gives dbadmin1.docx and a backslash gives dbadmin2.docx, so the two
        // spellings write different files.
        const QString file = dir.filePath(QStringLiteral("dbadmin%1.docx").arg(name.at(1) == '/' ? 1 : 2));
        // The arguments are template 1, record 3 and the output file.
        const DbAdminResult r = RunDbAdmin({QStringLiteral("fill"), e.path(), QStringLiteral("1"), QStringLiteral("3"),
                                   QStringLiteral("--output"), file});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString body = BodyXml(file);
        EXPECT_TRUE(body.contains(QStringLiteral("2024-003"))) << name.toStdString();
        EXPECT_TRUE(body.contains(QStringLiteral("Стул офисный"))) << name.toStdString();
        // A second run onto the existing file must fail with the already-exists message.
        const DbAdminResult again = RunDbAdmin({QStringLiteral("fill"), e.path(), QStringLiteral("1"), QStringLiteral("3"),
                                       QStringLiteral("--output"), file});
        EXPECT_NE(again.code, 0);
        EXPECT_TRUE(again.err.contains(QStringLiteral("Файл \"%1\" уже существует.").arg(file))) << again.err.toStdString();
    }
    // Record 999 does not exist, so dbadmin fails and must not create the file.
    const DbAdminResult gone = RunDbAdmin({QStringLiteral("fill"), e.path(), QStringLiteral("1"), QStringLiteral("999"),
                                  QStringLiteral("--output"), dir.filePath(QStringLiteral("gone.docx"))});
    EXPECT_NE(gone.code, 0);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("Запись с данными не найдена."))) << gone.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone.docx"))));
}

TEST_F(TmplDocTest, SavedTreesFillSplitPlaceholdersSpecialValuesAndRepeatedRows)
{
    // A 1000-character text field on orders, wide enough for the long memo.
    e.objects.AddFld(QStringLiteral("ORD"), QStringLiteral("ORD_MEMO"), ftStr, QStringLiteral("Памятка"), false, 1000);
    e.Reload();
    QString memo;
    // Each word takes 9 characters ("слово", three digits, a space). Words are added until the
    // memo reaches 600: 67 words give 603, which is cut to 599 plus "!". The value is then exactly
    // 600 characters, and its last character shows whether the end arrived.
    for (int i = 0; memo.size() < 600; ++i)
        memo += QStringLiteral("слово%1 ").arg(i, 3, 10, QLatin1Char('0'));
    memo = memo.left(599) + QStringLiteral("!");
    // The note holds XML special characters and a line break, and both must come out unchanged in
    // the text.
    e.Exec(QStringLiteral("update ORD set ORD_NOTE = :N, ORD_MEMO = :M where ORD_ID = 2"),
           {QStringLiteral("a < b & c\nвторая строка"), memo});
    // A third line on order 2, so each table's row template must repeat three times.
    e.Insert(QStringLiteral("ORDLINE"),
             {QStringLiteral("ORD_ID"), QStringLiteral("GOODS_ID"), QStringLiteral("ORDLINE_QTY"),
              QStringLiteral("ORDLINE_PRICE"), QStringLiteral("ORDLINE_SUM")},
             {2, 5, 1, 6490, 6490});

    const QString file = dir.filePath(QStringLiteral("tmpl.docx"));
    // "[Номер]" split by formatting, a spelling mark and a revision; lines in two tables.
    Write(file, ParXml(RunXml(QStringLiteral("Заказ ")) + RunXml(QStringLiteral("[Ном"), true) +
                    QStringLiteral("<w:proofErr w:type=\"spellStart\"/><w:ins w:id=\"1\" w:author=\"a\">") +
                    RunXml(QStringLiteral("ер")) + QStringLiteral("</w:ins>") + RunXml(QStringLiteral("]"))) +
                    ParXml(RunXml(QStringLiteral("Примечание: [Примечание]"))) + ParXml(RunXml(QStringLiteral("Памятка: [Памятка]"))) +
                    Table({{"№", "Товар", "Кол-во"}, {"[N]", "[38:Товар]", "[38:Количество]"}}) +
                    ParXml(RunXml(QStringLiteral("Ещё раз:"))) + Table({{"[38:Товар]", "[N]", "-"}}));
    const qint64 id = AddTemplate(file);
    {
        // The trees are built and saved in their own scope. The template filled below is a new
        // object that reads them back from the database.
        TTmplDoc edit(true);
        edit.SetId(id);
        TObj *ord = e.Obj(QStringLiteral("ORD"));
        AddItem(*edit.TblTreeList[0], ord->GetFldByField(QStringLiteral("ORD_NUM")));
        AddItem(*edit.TblTreeList[0], ord->GetFldByField(QStringLiteral("ORD_NOTE")));
        AddItem(*edit.TblTreeList[0], ord->GetFldByField(QStringLiteral("ORD_MEMO")));
        TObj *line = e.Obj(QStringLiteral("ORDLINE"));
        // GOODS_ID is a link item. The goods name beneath it is named "Товар", and "[38:Товар]"
        // reads that name through the link.
        TTblIt *goods = AddItem(TreeOf(edit, LinesDep), line->GetFldByField(QStringLiteral("GOODS_ID")));
        AddItem(TreeOf(edit, LinesDep), e.Fld(QStringLiteral("GOODS"), QStringLiteral("GOODS_NAME")),
                QStringLiteral("Товар"), goods);
        AddItem(TreeOf(edit, LinesDep), line->GetFldByField(QStringLiteral("ORDLINE_QTY")));
        edit.Save();
    }

    TTmplDoc t(true);
    t.SetId(id);
    t.OpenDoc(true);
    t.Fill(2);
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    t.Doc().SaveAs(out);

    const QString text = LibreText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Заказ 2024-002\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Примечание: a < b & c\nвторая строка\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Памятка: ") + memo + QLatin1Char('\n'))) << text.toStdString();
    const QStringList goods = {QStringLiteral("Бумага А4, 500 листов"), QStringLiteral("Ручка шариковая"),
                               QStringLiteral("Стул офисный")};
    // Rows are searched from the header onward, each after the previous match: "1\nБумага А4, 500
    // листов\n" and then "2\n…" prove both the order and the numbering.
    qsizetype at = text.indexOf(QStringLiteral("Кол-во"));
    for (int i = 0; i < goods.size(); ++i) {
        const qsizetype next = text.indexOf(QStringLiteral("%1\n%2\n").arg(i + 1).arg(goods[i]), at);
        EXPECT_GT(next, at) << "line " << i + 1 << " of the first table in\n" << text.toStdString();
        at = next;
    }
    // The second table puts the name before the number, so each pair is matched the other way
    // round.
    at = text.indexOf(QStringLiteral("Ещё раз:"));
    for (int i = 0; i < goods.size(); ++i) {
        const qsizetype next = text.indexOf(QStringLiteral("%1\n%2\n").arg(goods[i]).arg(i + 1), at);
        EXPECT_GT(next, at) << "line " << i + 1 << " of the second table in\n" << text.toStdString();
        at = next;
    }
    EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
}

TEST_F(TmplDocTest, MisplacedPlaceholderMissingRecordAndFileAreReported)
{
    const QString file = dir.filePath(QStringLiteral("outside.docx"));
    // A line-field placeholder in a plain paragraph, outside any table.
    Write(file, ParXml(RunXml(QStringLiteral("[38:Количество]"))));
    const qint64 id = AddTemplate(file);
    {
        TTmplDoc edit(true);
        edit.SetId(id);
        AddItem(TreeOf(edit, LinesDep), e.Fld(QStringLiteral("ORDLINE"), QStringLiteral("ORDLINE_QTY")));
        edit.Save();
    }
    // Record 1 exists and so reaches the misplaced placeholder; record 999 is missing.
    const struct
    {
        Variant record;
        QString message;
    } cases[] = {
        {1, QStringLiteral("Поле \"[38:Количество]\" должно быть в таблице.")},
        {999, QStringLiteral("Запись с данными не найдена.")},
    };
    for (const auto &c : cases) {
        // Each case opens the template anew, so one case's fill cannot affect the next.
        TTmplDoc t(true);
        t.SetId(id);
        t.OpenDoc(true);
        try {
            t.Fill(c.record);
            ADD_FAILURE() << "filled record " << c.record.toString().toStdString();
        } catch (const ExceptionPos &err) {
            EXPECT_EQ(err.message(), c.message);
        }
    }

    // With no file name, OpenDoc itself reports the missing document.
    e.Exec(QStringLiteral("update TMDC set TMDC_FILE = null where TMDC_ID = :ID"), {id});
    TTmplDoc t(true);
    t.SetId(id);
    try {
        t.OpenDoc(true);
        ADD_FAILURE() << "opened a template without a file";
    } catch (const ExceptionPos &err) {
        EXPECT_EQ(err.message(), QStringLiteral("Не указан файл документа."));
    }
}

} // namespace

TEST(TmplDocFiles, ShippedTemplatesAreFoundBesideTheProgramOrWhereItIsInstalled)
{
    // A template named ".\templates\order.docx" is looked for beside the program, then where the packages put
    // shipped files (/usr/share/norvalex for /usr/lib/norvalex/bin/client), then in the folders above the program.
    QTemporaryDir root;
    // A fake install tree under a temporary root, with the program's folder at usr/lib/<name>/bin.
    const QString bin = root.filePath(QStringLiteral("usr/lib/norvalex/bin"));
    QDir().mkpath(bin);
    // Creates an empty file and its folders under root, and returns the cleaned path that
    // ExpandFileName's results are compared to.
    auto put = [&](const QString &ARelative) {
        const QString path = root.filePath(ARelative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return QDir::cleanPath(path);
    };
    const QString name = QStringLiteral(".\\templates\\order.docx");
    const QString beside = QDir(bin).filePath(QStringLiteral("templates/order.docx"));
    // Found nowhere: named beside the program, so that the message says where it was expected.
    EXPECT_EQ(TTmplDoc::ExpandFileName(name, bin), beside);
    // With only the shared copy present, the name resolves to it under usr/share.
    const QString shared = put(QStringLiteral("usr/share/norvalex/templates/order.docx"));
    EXPECT_EQ(TTmplDoc::ExpandFileName(name, bin), shared);
    // The forward-slash spelling finds the same file.
    EXPECT_EQ(TTmplDoc::ExpandFileName(QStringLiteral("./templates/order.docx"), bin), shared);
    // A copy in the folder above bin takes precedence over the shared one.
    const QString above = put(QStringLiteral("usr/lib/norvalex/templates/order.docx"));
    EXPECT_EQ(TTmplDoc::ExpandFileName(name, bin), above);
    // A copy beside the program wins over both.
    put(QStringLiteral("usr/lib/norvalex/bin/templates/order.docx"));
    EXPECT_EQ(TTmplDoc::ExpandFileName(name, bin), beside);
    // Full paths stay as they are.
    EXPECT_EQ(TTmplDoc::ExpandFileName(shared, bin), shared);
}

// A document shows what the user's card and grids show: the card's read right on the record, the child rows the
// link's grid lists (another user's hidden filter on the lines applies), and never a password hash. dbadmin fill
// --as does the same for that user.
TEST_F(TmplDocTest, FillingReadsTheRecordAndItsLinesAsTheUserMay)
{
    // A template of the users object printing the password column, filled by the administrator.
    const QString usrFile = dir.filePath(QStringLiteral("usr.docx"));
    // A template of the users object, so that the password column can be placed in it.
    const qint64 usrTmpl = e.Insert(QStringLiteral("TMDC"),
                                    {QStringLiteral("TMDC_NAME"), QStringLiteral("TMDC_FILE"), QStringLiteral("OBJ_ID")},
                                    {QStringLiteral("Пользователь"), usrFile, e.Obj(QStringLiteral("USR"))->Id()});
    {
        TTmplDoc edit(true);
        edit.SetId(usrTmpl);
        // Placeholder builds the tag for this item of tree 0, so the template file is written only
        // once the item exists.
        TTblIt *pas = AddItem(*edit.TblTreeList[0], e.Fld(QStringLiteral("USR"), QStringLiteral("USR_PAS")));
        Write(usrFile, ParXml(RunXml(QStringLiteral("Пароль: ") + TTmplDoc::Placeholder(0, pas))));
        edit.Save();
    }
    {
        TTmplDoc t(true);
        t.SetId(usrTmpl);
        t.OpenDoc(true);
        t.Fill(1);
        const QString out = dir.filePath(QStringLiteral("usr-out.docx"));
        t.Doc().SaveAs(out);
        const QString body = BodyXml(out);
        // The stored hash must not appear; the field prints as a row of dots instead.
        EXPECT_FALSE(body.contains(e.Value(QStringLiteral("select USR_PAS from USR where USR_ID = 1")).toString()))
            << body.toStdString();
        EXPECT_TRUE(body.contains(QStringLiteral("Пароль: ••••••"))) << body.toStdString();
    }

    const qint64 viewer = e.AddUser(QStringLiteral("viewer"));
    const qint64 other = e.AddUser(QStringLiteral("other"));
    const qint64 ord = e.Obj(QStringLiteral("ORD"))->Id();
    // The viewer gets table reads on orders and lines but no card right yet, which the refusals
    // below rely on.
    e.SetRights(viewer, QStringLiteral("ORD"), aReadTbl, aNoAcc);
    e.SetRights(viewer, QStringLiteral("ORDLINE"), aReadTbl, aNoAcc);
    // A hidden filter on lines that belongs to another user; it must still drop the mouse line
    // from the viewer's documents.
    TFltr hidden;
    hidden.SetName(QStringLiteral("Без мышей"));
    hidden.SetObjId(e.Obj(QStringLiteral("ORDLINE"))->Id());
    hidden.SetUsrId(other);
    hidden.SetAccFId(e.AccFCode(afPermDefHide));
    hidden.AddChild(nullptr, Variant::null(), e.Fld(QStringLiteral("ORDLINE"), QStringLiteral("GOODS_ID")), nullptr,
                    true, fitEqual, fitvConst,
                    e.Value(QStringLiteral("select GOODS_ID from GOODS where GOODS_NAME = 'Мышь беспроводная'")),
                    fifNone, nullptr, Variant::null());
    hidden.Save(false);
    e.SignInAs(viewer);

    const QString refusal = QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"Заказ\".");
    {
        TTmplDoc t(true);
        t.SetId(1);
        t.OpenDoc(true);
        // Without the card right, Fill throws the card refusal.
        EXPECT_EQ(ERROR_TEXT_OF(t.Fill(1)), refusal);
    }
    const QString refused = dir.filePath(QStringLiteral("refused.docx"));
    auto fillAs = [&](const QString &file) {
        return RunDbAdmin({QStringLiteral("fill"), e.path(), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("--output"), file, QStringLiteral("--as"), QStringLiteral("viewer")});
    };
    // dbadmin checks the template right first and refuses on that while UOA_TMDC is not set.
    DbAdminResult r = fillAs(refused);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("нет права на шаблоны документов объекта \"Заказ\""))) << r.err.toStdString();
    // Once the template right is granted, dbadmin reaches the same card refusal as the engine and
    // leaves no file behind.
    e.Exec(QStringLiteral("update UOA set UOA_TMDC = 1 where USR_ID = :U and OBJ_ID = :O"), {viewer, ord});
    r = fillAs(refused);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(refusal)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(refused));

    // Giving the card read right through NOOWNACC_ID lets both the engine fill and the dbadmin
    // fill through.
    e.Exec(QStringLiteral("update UOA set NOOWNACC_ID = :A where USR_ID = :U and OBJ_ID = :O"),
           {e.AccCode(aReadCrd), viewer, ord});
    TTmplDoc t(true);
    t.SetId(1);
    t.OpenDoc(true);
    t.Fill(1);
    const QString out = dir.filePath(QStringLiteral("viewer.docx"));
    t.Doc().SaveAs(out);
    const QString filled = dir.filePath(QStringLiteral("dbadmin.docx"));
    r = fillAs(filled);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Both documents list the notebook line but not the mouse line that the hidden filter removes.
    for (const QString &file : {out, filled}) {
        const QString body = BodyXml(file);
        EXPECT_TRUE(body.contains(QStringLiteral("Ноутбук 15"))) << file.toStdString();
        EXPECT_FALSE(body.contains(QStringLiteral("Мышь беспроводная"))) << file.toStdString();
    }
}

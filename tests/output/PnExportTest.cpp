// The export dialog: a table panel's rows in the order its grid shows the columns, the questions, the remembered
// folder and encoding, an abort from the dialog, and the rows of a pivot grid as the grid shows them.

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/engine/SQL.h"
#include "client/output/FmExport.h"
#include "client/output/PnExport.h"
#include "client/output/PnST.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/TblModel.h"
#include "client/workspace/VT.h"
#include "foundation/AnsiCodePage.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QByteArray bytes(const QString &APath)
{
    QFile f(APath);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct PnExportTest : ::testing::Test
{
    PnExportTest()
    {
        TPnExport::ReadEncoding() = [this] { return encoding; };
        TPnExport::WriteEncoding() = [this](const QString &AValue) { encoding = AValue; };
        TPnExport::FileDialog() = [this](QWidget *, const QString &AProposed) {
            proposed << AProposed;
            return chosen;
        };
        TPnExport::SystemIsUtf8() = [this] { return systemUtf8; };
        TPnExport::ExportDir().clear();
    }
    // A dialog over the table panel's select, as the panel's "Экспорт" builds it.
    void Prepare(TFmExport &AFm, TPnTbl &APnTbl)
    {
        TPnExport *pn = AFm.PnExport();
        pn->IBSQLS->setSQL(APnTbl.SelectSQL().GetSelectSQL(true, false));
        APnTbl.SelectSQL().SetFltrParams(*pn->IBSQLS);
        pn->vt = APnTbl.Grid();
        TTblModel *model = APnTbl.Model();
        pn->TblColumn = [model](int ALogical) {
            TTblIt *it = model->Column(ALogical);
            return TExportColumn{it->Capt(), it->ColNum, it->Fld()->FldType()};
        };
    }

    UserObjects db;
    ScriptedDialogs dialogs;
    QString encoding, chosen;
    QStringList proposed;
    bool systemUtf8 = false;
};

} // namespace

TEST_F(PnExportTest, TheTableRowsAreWrittenInTheShownColumnOrderAfterTheQuestions)
{
    db.Exec(QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    ObjList().LoadUOA(db.db.CurrentUserId, Variant::null());
    TPnTbl tbl(nullptr);
    tbl.InitByUser(ObjList().GetObjByTable(QStringLiteral("CLIENT")), nullptr, db.db.CurrentUserId);
    tbl.Open();
    // The user moves the second column to the front.
    QHeaderView *header = tbl.Grid()->header();
    header->moveSection(1, 0);
    const QString first = tbl.Grid()->model()->headerData(header->logicalIndex(0), Qt::Horizontal).toString();
    const QString second = tbl.Grid()->model()->headerData(header->logicalIndex(1), Qt::Horizontal).toString();

    TFmExport fm(QStringLiteral("Клиенты"));
    fm.show();
    Prepare(fm, tbl);
    TPnExport *pn = fm.PnExport();
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("Экспорт"));
    EXPECT_EQ(pn->FileEdit()->text(), QString());
    EXPECT_EQ(pn->EncodingCombo()->currentIndex(), 0);

    EXPECT_EQ(ERROR_TEXT_OF(pn->ExportClick()), QStringLiteral("Не указан файл для экспорта."));
    EXPECT_TRUE(pn->FileEdit()->hasFocus() || !fm.isActiveWindow());

    const QString path = QDir(QFileInfo(db.path).absolutePath()).filePath(QStringLiteral("Клиенты.txt"));
    chosen = path;
    pn->ChooseFile();
    EXPECT_EQ(proposed.last(), QStringLiteral("Клиенты.txt"));
    EXPECT_EQ(pn->FileEdit()->text(), path);
    pn->EncodingCombo()->setCurrentIndex(1);
    emit pn->EncodingCombo()->activated(1);
    EXPECT_EQ(encoding, QStringLiteral("utf-8"));

    pn->ExportBotBtn()->click();
    EXPECT_EQ(dialogs.Messages(), (QStringList{QStringLiteral("Начать экспорт?"),
                                       QStringLiteral("Экспорт завершен.")}));
    const QString text = QString::fromUtf8(bytes(path));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(first + QLatin1Char('\t') + second)) << lines[0].toStdString();
    EXPECT_EQ(lines.size() - 1, db.Sel(QStringLiteral("select count(*) from CLIENT")).toInt());
    EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(pn->ProgressLabel()->text(), QStringLiteral("Экспортировано записей: %1.").arg(lines.size() - 1));
    SaveShot(&fm, "export-dialog");

    // The file exists now: overwriting is asked; "no" leaves it as it is.
    QFile::resize(path, 3);
    dialogs.answers << mrNo;
    pn->ExportBotBtn()->click();
    EXPECT_EQ(dialogs.Messages().last(), QStringLiteral("Файл уже существует. Перезаписать его?"));
    EXPECT_EQ(QFileInfo(path).size(), 3);

    // Another dialog of this program run proposes the same folder with its own name, and the remembered encoding.
    TFmExport again(QStringLiteral("Заказы"));
    EXPECT_EQ(again.PnExport()->FileEdit()->text(),
              QFileInfo(path).absolutePath() + QStringLiteral("/Заказы.txt"));
    EXPECT_EQ(again.PnExport()->EncodingCombo()->currentIndex(), 1);
}

TEST_F(PnExportTest, EncodingFollowsTheSystemUntilChosenAndATypedPathIsUsed)
{
    // What the user chose last wins; without a choice the system's encoding decides.
    const struct
    {
        const char *stored;
        bool systemUtf8;
        int index;
    } cases[] = {{"", true, 1}, {"", false, 0}, {"cp", true, 0}, {"utf-8", false, 1}};
    for (const auto &c : cases) {
        encoding = QString::fromLatin1(c.stored);
        systemUtf8 = c.systemUtf8;
        TFmExport fm(QStringLiteral("Клиенты"));
        EXPECT_EQ(fm.PnExport()->EncodingCombo()->currentIndex(), c.index) << c.stored << " " << c.systemUtf8;
    }
    // Choosing the code page is remembered as a choice.
    systemUtf8 = true;
    encoding.clear();
    {
        TFmExport fm(QStringLiteral("Клиенты"));
        fm.PnExport()->EncodingCombo()->setCurrentIndex(0);
        emit fm.PnExport()->EncodingCombo()->activated(0);
    }
    TFmExport again(QStringLiteral("Клиенты"));
    EXPECT_EQ(again.PnExport()->EncodingCombo()->currentIndex(), 0);

    // A path typed into "Файл" is exported to, and its folder is proposed by the next dialog.
    db.Exec(QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    ObjList().LoadUOA(db.db.CurrentUserId, Variant::null());
    TPnTbl tbl(nullptr);
    tbl.InitByUser(ObjList().GetObjByTable(QStringLiteral("CLIENT")), nullptr, db.db.CurrentUserId);
    tbl.Open();
    encoding = QStringLiteral("utf-8");
    TFmExport fm(QStringLiteral("Клиенты"));
    fm.show();
    Prepare(fm, tbl);
    TPnExport *pn = fm.PnExport();
    const QString folder = QFileInfo(db.path).absolutePath();
    // Typed key by key (the test's key events carry ASCII letters only).
    const QString path = QDir(folder).filePath(QStringLiteral("typed.txt"));
    pn->FileEdit()->setFocus();
    QTest::keyClicks(pn->FileEdit(), path);
    pn->ExportBotBtn()->click();
    EXPECT_EQ(dialogs.Messages(), (QStringList{QStringLiteral("Начать экспорт?"),
                                       QStringLiteral("Экспорт завершен.")}));
    EXPECT_TRUE(QString::fromUtf8(bytes(path)).startsWith(tbl.Grid()->model()->headerData(0, Qt::Horizontal).toString()));
    TFmExport next(QStringLiteral("Заказы"));
    EXPECT_EQ(next.PnExport()->FileEdit()->text(), folder + QStringLiteral("/Заказы.txt"));

    // A bare name goes into that folder; a folder or a missing folder is refused with the path.
    pn->FileEdit()->setText(QStringLiteral("второй.txt"));
    dialogs.answers << mrYes;
    pn->ExportBotBtn()->click();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("второй.txt"))));
    pn->FileEdit()->setText(folder);
    EXPECT_EQ(ERROR_TEXT_OF(pn->ExportClick()),
              QStringLiteral("\"%1\" - папка, а не файл. Укажите файл для экспорта.").arg(folder));
    pn->FileEdit()->setText(folder + QStringLiteral("/нет/файл.txt"));
    EXPECT_EQ(ERROR_TEXT_OF(pn->ExportClick()), QStringLiteral("Папка \"%1/нет\" не найдена.").arg(folder));
}

TEST_F(PnExportTest, AbortingKeepsTheCompleteRecordsAndClosingAsksFirst)
{
    for (int i = 0; i < 40; ++i)
        db.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (gen_id(CLIENT_ID, 1), 'Клиент %1')")
                    .arg(i));
    TPnTbl tbl(nullptr);
    tbl.InitByUser(ObjList().GetObjByTable(QStringLiteral("CLIENT")), nullptr, db.db.CurrentUserId);
    tbl.Open();
    TFmExport fm(QStringLiteral("Клиенты"));
    Prepare(fm, tbl);
    TPnExport *pn = fm.PnExport();
    pn->Exporter().ProgressInterval = 0;
    chosen = db.path + QStringLiteral(".abort.txt");
    pn->ChooseFile();

    // While rows are written: closing asks and "no" goes on; then "Прервать" and "yes" stop before the next record.
    QString caption;
    bool closed = false;
    QTimer::singleShot(0, pn, [&] {
        caption = pn->ExportBotBtn()->text();
        dialogs.answers << mrNo;
        closed = pn->CanClose();
        dialogs.answers << mrYes;
        pn->ExportBotBtn()->click();
    });
    dialogs.answers << mrYes; // "Начать экспорт?"
    pn->ExportBotBtn()->click();
    EXPECT_EQ(caption, QStringLiteral("Прервать"));
    EXPECT_FALSE(closed);
    EXPECT_EQ(dialogs.Messages().count(QStringLiteral("Прервать экспорт?")), 2);
    EXPECT_FALSE(dialogs.Messages().contains(QStringLiteral("Экспорт завершен.")));
    EXPECT_EQ(pn->ExportStatus(), TExportStatus::esAbort);
    EXPECT_EQ(pn->ExportBotBtn()->text(), QStringLiteral("Экспорт"));
    const int written = pn->Exporter().Count();
    EXPECT_GT(written, 0);
    EXPECT_LT(written, tbl.RowCount() + 40);
    // The header and exactly the complete records written before the abort.
    const QByteArray file = bytes(chosen);
    EXPECT_EQ(file.count("\r\n"), written);
    EXPECT_FALSE(file.endsWith("\r\n"));
}

TEST_F(PnExportTest, APivotGridIsWrittenInTheTableExportsNumberForm)
{
    db.Exec(QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    ObjList().LoadUOA(db.db.CurrentUserId, Variant::null());
    TPnST st(nullptr);
    st.SetId(1);
    st.BuildReport();
    TFmExport fm(QStringLiteral("Заказ"));
    TPnExport *pn = fm.PnExport();
    pn->ExportType = TExportType::etVT;
    pn->vt = st.Grid();
    chosen = db.path + QStringLiteral(".pivot.txt");
    pn->ChooseFile();
    pn->EncodingCombo()->setCurrentIndex(1);
    pn->ExportBotBtn()->click();
    const QString group = LocalFormat::Settings::current().group;
    const QString total = st.Grid()->model()->index(3, 1).data().toString();
    ASSERT_FALSE(total.isEmpty());
    // The number form of the table export, which the import reads: no thousands separators, no trailing zeros.
    const QString plain = DB().VarToStrByFldType(DB().StrToVarByFldType(total, ftNum182), ftNum182, false);
    ASSERT_FALSE(plain.endsWith(QLatin1Char('0')) && plain.contains(LocalFormat::Settings::current().decimal));
    const QStringList lines = QString::fromUtf8(bytes(chosen)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + 4);
    EXPECT_EQ(lines[0], QStringLiteral("Название\t03 мес. 2024\t04 мес. 2024\tИтого"));
    EXPECT_EQ(lines[4].split(QLatin1Char('\t')).value(0), QStringLiteral("Итого"));
    EXPECT_EQ(lines[4].split(QLatin1Char('\t')).value(1), plain);
    EXPECT_TRUE(group.isEmpty() || total.contains(group));
}

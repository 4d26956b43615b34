#pragma once

#include "foundation/Crypt.h"
#include "foundation/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <memory>

class FbDatabase;
class FbTransaction;
class FbStatement;
class TCliCon;
class TDB;
class TDep;
class TFld;
class TCodeTables;

// The code-table enumerations; their members are in client/core/CodeEnums.h.
enum TFldType : int;
enum TFKRule : int;
enum TFrmlFunc : int;
enum TFltrItType : int;
enum TFltrItTypeOfValue : int;
enum TFltrItFn : int;
enum TCtrlType : int;
enum TAcc : int;
enum TAccF : int;
enum TDateGrp : int;
enum TTriType : int;

// Frees the gateway's code tables (client/core/CodeTables.h).
struct TCodeTablesDeleter
{
    void operator()(TCodeTables *p) const;
};

// Progress of long work (catalog loading and upgrading): minimum, maximum and current position.
using TNotifyPosition = std::function<void(int min, int max, int position)>;

// The in-memory catalog as the gateway sees it. The catalog layer provides the implementation and hands it to
// TDB::SetCatalog, so that this layer does not depend on the one above it.
class TCatalog
{
public:
    virtual ~TCatalog() = default;
    virtual void Load() = 0;
    virtual void Clear() = 0;
};

// Brings the catalog of an open database from `fromVersion` up to TDB::DbVersion. Installed by the catalog layer.
using TCatalogUpgrade = std::function<void(TDB &db, int fromVersion, const TNotifyPosition &progress)>;

// The client's single gateway to the Firebird database and to the coordination service. One instance per process,
// used from the UI thread only. It owns the attachment and its two long-lived transactions: the read transaction
// (read-committed, record versions; started by Connect and kept for the life of the connection) and the change
// transaction that callers bracket with StartTransaction / CommitTransaction / RollbackTransaction.
// Statement builders never start or finish a transaction themselves (SetInfo with ACommit excepted).
// Every error is an ExceptionPos; database errors carry the server's text.
class TDB
{
public:
    static constexpr int DbVersion = 25;

    TDB();
    ~TDB();
    TDB(const TDB &) = delete;
    TDB &operator=(const TDB &) = delete;

    // Coordination service session (TCliCon, created on the first ServerConnect with the transport secret of
    // "client.ini"). When an established session breaks, the reason is shown as "Подключение к серверу
    // прервано. <reason>" and TerminateApplication is called (by default it ends the application's event loop
    // with exit code 1).
    QString ServerAddr;
    QString ServerPort = QStringLiteral("3040");
    void ServerConnect();
    bool ServerConnected() const;
    void ServerDisconnect();
    std::unique_ptr<TCliCon> CliCon;
    std::function<void()> TerminateApplication;

    // Password hashing (TCrypt::SHAStr) on the context "Norvalex Client", in the ANSI code page of "client.ini".
    TCrypt Crypt;
    TCryptContext Prov;

    // Database.
    void SetDatabaseName(const QString &location);
    QString GetDatabaseName() const;
    void Connect();
    void Disconnect();
    // Whether Connect continues an upgrade that an earlier run left unfinished (UpdateStatus "1" with no other
    // attachment, or "2") instead of refusing the database. Set by the administrator's tool.
    bool ResumeUpgrade = false;
    // How many other programs are attached to the open database (the information call and the monitoring
    // tables, whichever sees more).
    int OtherAttachments();
    bool Connected() const { return m_connected; }

    // Catalog.
    void SetCatalog(std::unique_ptr<TCatalog> catalog);
    TCatalog *Catalog() const { return m_catalog.get(); }
    void SetCatalogUpgrade(TCatalogUpgrade upgrade) { m_upgrade = std::move(upgrade); }
    void Load();
    void Clear();
    bool Loaded() const { return m_loaded; }
    TNotifyPosition NotifyPosition;

    // Database identifier (read from INFO "guid", created when empty) and its registry text form "{...}".
    QUuid Guid;
    QString GuidStr;

    // Transactions and statements.
    FbDatabase &Database() const { return *ibdb; }
    FbTransaction &ReadTr() const { return *ibtrs; }
    FbTransaction &ChangeTr() const { return *ibtrc; }
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool ActiveTransaction() const;
    std::unique_ptr<FbStatement> CreateIBSQLS(bool AChangeTR = false);
    std::unique_ptr<FbStatement> CreateIBSQLC(FbTransaction *tr = nullptr);
    std::unique_ptr<FbTransaction> CreateChTr();

    // INFO settings.
    QString GetInfo(const QString &ASId);
    void SetInfo(const QString &ASId, const QString &AValue, bool ACommit);

    // Sequences.
    qint64 GetGenId(const QString &AGenName, int AInc);
    void SetGenId(const QString &AGenName, qint64 AValue);

    // Statement builders. ARowsAffected of -1 skips the row-count check.
    qint64 InsRow(const QString &ATable, const QStringList &AFields, const QList<Variant> &AValues,
                  bool AReturnPKId = false);
    void UpdRows(const QString &ATable, const QStringList &AFields, const QList<Variant> &AValues,
                 const QStringList &AWhereFields, const QList<Variant> &AWhereValues, qint64 ARowsAffected = -1);
    void DelRows(const QString &ATable, const QStringList &AWhereFields, const QList<Variant> &AWhereValues,
                 qint64 ARowsAffected = -1);
    Variant SelVals(const QString &ASelField, const QString &ATable, const QStringList &AWhereFields,
                    const QList<Variant> &AWhereValues);
    void ExecSQL(const QString &AFormat, const QVariantList &AArgs, qint64 ARowsAffected = -1);

    // Texts of the builders' statements (lines joined by CR LF).
    static QString InsRowText(const QString &ATable, const QStringList &AFields, const QString &AKeyText);
    static QString UpdRowsText(const QString &ATable, const QStringList &AFields, const QStringList &AWhereFields);
    static QString DelRowsText(const QString &ATable, const QStringList &AWhereFields);
    static QString SelValsText(const QString &ASelField, const QString &ATable, const QStringList &AWhereFields);

    // Users.
    bool Login(const Variant &ALog, const Variant &APas);
    qint64 CurrentUserId = 0;
    QString CurrentUserName;

    // The common clock of the coordination service; one request per call.
    double CurrentDate();
    double CurrentDateTime();
    // For the administrator's tool, which has no service session: the clock read instead while no session is
    // open (a day serial with the time of day); null in the client.
    std::function<double()> ToolClock;

    // Code tables bound to the enumerations by SId (client/core/CodeTables.h). Each table is read on its first use
    // through the read transaction and kept for the life of the gateway. A Null code gives the "none" member
    // without reading; the "none" member gives a Null code. Misses raise the messages of each operation.
    TCodeTables &CodeTables();
    TFldType CodeToFldType(const Variant &ACode);
    Variant FldTypeToCode(TFldType AFldType);
    QString FldTypeToName(TFldType AFldType);
    int FldTypeToColWidth(TFldType AFldType);
    Variant FldTypeToLen(TFldType AFldType);
    TFKRule CodeToFKRule(const Variant &ACode);
    Variant FKRuleToCode(TFKRule AFKRule);
    QString FKRuleToSQL(TFKRule AFKRule);
    TFrmlFunc CodeToFrmlFunc(const Variant &ACode);
    Variant FrmlFuncToCode(TFrmlFunc AFrmlFunc);
    QString FrmlFuncToName(TFrmlFunc AFrmlFunc);
    TFltrItType CodeToFltrItType(const Variant &ACode);
    Variant FltrItTypeToCode(TFltrItType AType);
    QString FltrItTypeToName(TFltrItType AType);
    QString FltrItTypeToShortName(bool ANot, TFltrItType AType);
    TFltrItTypeOfValue CodeToFltrItTypeOfValue(const Variant &ACode);
    Variant FltrItTypeOfValueToCode(TFltrItTypeOfValue ATypeOfValue);
    QString FltrItTypeOfValueToName(TFltrItTypeOfValue ATypeOfValue);
    TFltrItFn CodeToFltrItFn(const Variant &ACode);
    Variant FltrItFnToCode(TFltrItFn AFn);
    QString FltrItFnToName(TFltrItFn AFn);
    TCtrlType CodeToCtrlType(const Variant &ACode);
    Variant CtrlTypeToCode(TCtrlType ACtrlType);
    QString CtrlTypeToName(TCtrlType ACtrlType);
    TAcc CodeToAcc(const Variant &ACode);
    Variant AccToCode(TAcc AAcc);
    QString AccToName(TAcc AAcc);
    TAccF CodeToAccF(const Variant &ACode);
    Variant AccFToCode(TAccF AAccF);
    QString AccFToName(TAccF AAccF);
    TDateGrp CodeToDateGrp(const Variant &ACode);
    Variant DateGrpToCode(TDateGrp ADateGrp);
    QString DateGrpToName(TDateGrp ADateGrp);
    QString DateGrpToShort(TDateGrp ADateGrp);
    qint64 TriTypeToCode(TTriType ATriType);
    TTriType CodeToTriType(qint64 ACode);
    QString CodeToTriTypeName(qint64 ACode);

    // Field values between variants, the user's regional settings (QLocale(): separators, short date and time
    // formats) and the locale-free text kept in catalog columns (client/core/DBConvert.cpp).
    Variant StrToVarByFldType(const QString &AStr, TFldType AFldType);
    QString VarToStrByFldType(const Variant &AValue, TFldType AFldType, bool AFormat);
    Variant DBStrToVarByFldType(const Variant &AValue, TFldType AFldType);
    Variant VarToDBStrByFldType(const Variant &AValue, TFldType AFldType);
    // The start of the period of ADate (a day serial) moved by ALag periods.
    double StartOfThe(double ADate, TDateGrp AGrp, int ALag);

    // Schema of user objects (client/core/DBSchema.cpp). Each executes at once on the change transaction, which the
    // caller starts and commits together with the catalog rows it writes. Names must be plain catalog identifiers.
    void CreateTable(const QString &ATable, const QString &APKField);
    void DropTable(const QString &ATable, const QString &APKField);
    void CreateField(const QString &ATable, const QString &AField, bool ANotNull, bool ADef0, TFldType AFldType,
                     int ASize);
    void DropField(const QString &ATable, const QString &AField);
    void ChangeFldLen(const QString &ATable, const QString &AField, int ANewLen);
    void CreateFK(const QString &AChildObjTable, const QString &AParentObjTable, const QString &AChildField,
                  const QString &AParentObjPKField, TFKRule AFKRule);
    void CreateFKTrigger(const QString &AParentTable, const QString &AChildTable, const QString &APKField,
                         const QString &AFKField);
    void DropFKTrigger(const QString &AParentTable, const QString &AChildTable);
    QString FldTypeToDomen(TFldType AFldType);
    // The statement texts, for callers that show or log them.
    QStringList CreateTableText(const QString &ATable, const QString &APKField);
    QString CreateFieldText(const QString &ATable, const QString &AField, bool ANotNull, bool ADef0,
                            TFldType AFldType, int ASize);
    QString CreateFKText(const QString &AChildObjTable, const QString &AParentObjTable, const QString &AChildField,
                         const QString &AParentObjPKField, TFKRule AFKRule);
    static QString CreateFKTriggerText(const QString &AParentTable, const QString &AChildTable,
                                       const QString &APKField, const QString &AFKField);

    // Summary triggers (client/engine/DBTrigger.cpp, which reads the catalog entries it is given). Each statement
    // runs on its own on the change transaction, which the caller starts and ends. ADep is null for the replacing
    // types and for a running total inside one row; SFld and S2Fld are null where a rule has no such source.
    // AVer is the rule's TRI_VER: 0 for rules whose triggers carry the older names.
    void CreateTrigger(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld, const TFld *S2Fld,
                       int APos, bool ARecalc);
    void DropTrigger(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld, const TFld *S2Fld,
                     int AVer, bool ARecalc);
    // Adds the contribution of the existing rows to the destination (ACreate) or takes it away; never resets it.
    void RecalcField(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld, const TFld *S2Fld,
                     bool ACreate);
    static QStringList CreateTriggerText(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
                                         const TFld *S2Fld, int APos);
    static QStringList DropTriggerText(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
                                       const TFld *S2Fld, int AVer);
    static QString RecalcFieldText(TTriType ATriType, const TDep *ADep, const TFld *DFld, const TFld *SFld,
                                   const TFld *S2Fld, bool ACreate);

private:
    void CliConTerminate(const QString &reason);
    // " Резервная копия ...: <file>. <how to restore>" when a backup of an unfinished upgrade is there.
    QString UnfinishedUpgradeBackupText() const;
    // Runs one DDL statement on the change transaction (PSQL bodies go unchanged: no parameters).
    void execDDL(const QString &sql);
    void bindAll(FbStatement &q, const QStringList &names, const QList<Variant> &values, const QString &prefix);

    std::unique_ptr<FbDatabase> ibdb;
    std::unique_ptr<FbTransaction> ibtrs;
    std::unique_ptr<FbTransaction> ibtrc;
    std::unique_ptr<FbStatement> IBSQLS;
    std::unique_ptr<FbStatement> IBSQLC;
    std::unique_ptr<TCatalog> m_catalog;
    TCatalogUpgrade m_upgrade;
    std::unique_ptr<TCodeTables, TCodeTablesDeleter> m_codeTables;
    bool m_connected = false;
    bool m_loaded = false;
};

// The process-wide gateway. SetDB installs it (not owned); DB() raises when none is installed.
TDB &DB();
TDB *DBPtr();
void SetDB(TDB *db);

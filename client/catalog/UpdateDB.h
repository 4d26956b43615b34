#pragma once

#include "client/core/DB.h"
#include "foundation/Variant.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class FbStatement;

// Raises the catalog of an open database, step by step, from the version it has to TDB::DbVersion (20). Step N
// takes the database from version N to N + 1: it changes the physical schema, the catalog rows that describe it
// and, where needed, code-table rows and the system cards and views, so that the catalog keeps describing the
// schema. Each step runs in the gateway's change transaction; INFO "UpdateStatus" tells other clients that a step
// is running ("1") or that one failed after committing part of its work ("2").
//
// A step whose schema changes must be committed before its data can use them is split into parts. Each part is
// one transaction, and the commit of every part but the last also records in INFO "UpdatePart" how many parts of
// the step are done; the last part commits the new version and clears the record. So a process killed anywhere
// leaves the database as it was after the last commit, and the next Update continues from there: with the
// version, UpdateStatus and UpdatePart it finds, it skips what the interrupted run committed.
//
// Before the first step changes anything, Update keeps a backup of the database (UpgradeBackup): a copy of the
// file for a local database, a Firebird backup made by the server for a server location, named with the version
// it holds. INFO "UpgradeFrom" records that version from then until the last step has committed, so a resumed
// upgrade, even one killed between two steps, keeps the backup of the version the upgrade started from. Every
// failure message names the backup and how to restore it.
//
// Runs on the thread that owns the gateway, while the connection is the database's only attachment. Raises
// ExceptionPos: "Требуется обновление базы, но это невозможно, т.к. обнаружены другие подключения к базе." when
// others are attached (nothing is changed), "Ошибка при обновлении базы данных c версии %d на версию %d." followed
// by the backup and what to do when a step fails (the steps before it stay applied; the step's own error is kept
// in LastStepError and is the inner error).
//
//   TUpdateDB upd(db);
//   upd.NotifyPosition = progress;
//   upd.Update(fromVersion);
class TUpdateDB
{
public:
    explicit TUpdateDB(TDB &db);
    ~TUpdateDB();
    TUpdateDB(const TUpdateDB &) = delete;
    TUpdateDB &operator=(const TUpdateDB &) = delete;

    // Called before each step with the starting version, the target version and the step's version.
    TNotifyPosition NotifyPosition;
    // The version to stop at; below TDB::DbVersion only for producing intermediate databases (tests, tools).
    int TargetVersion = TDB::DbVersion;
    // The message of the error that failed the last step, for tools that show more than the user message.
    QString LastStepError;
    // Whether Update keeps a backup before its first step (off only for producing intermediate databases).
    bool MakeBackup = true;
    // The backup kept for this upgrade; set before the first step runs, empty when none was made.
    QString BackupFile;
    // The version of the database in BackupFile.
    int BackupVersion = 0;
    // Called once the backup is made or found, before the first step.
    std::function<void(const QString &backupFile, bool kept)> OnBackup;

    void Update(int AFromVer);

private:
    using Step = void (TUpdateDB::*)(bool &ASafe);
    void RunStep(int AVer, int AStartVer);

    void Update1to2(bool &ASafe);
    void Update2to3(bool &ASafe);
    void Update3to4(bool &ASafe);
    void Update4to5(bool &ASafe);
    void Update5to6(bool &ASafe);
    void Update6to7(bool &ASafe);
    void Update7to8(bool &ASafe);
    void Update8to9(bool &ASafe);
    void Update9to10(bool &ASafe);
    void Update10to11(bool &ASafe);
    void Update11to12(bool &ASafe);
    void Update12to13(bool &ASafe);
    void Update13to14(bool &ASafe);
    void Update14to15(bool &ASafe);
    void Update15to16(bool &ASafe);
    void Update16to17(bool &ASafe);
    void Update17to18(bool &ASafe);
    void Update18to19(bool &ASafe);
    void Update19to20(bool &ASafe);
    void Update20to21(bool &ASafe);
    void Update21to22(bool &ASafe);
    void Update22to23(bool &ASafe);
    void Update23to24(bool &ASafe);
    void Update24to25(bool &ASafe);

    // Ends a part of the step: records how many parts are done, commits (schema changes become usable) and starts
    // the next transaction; from here on a failure can no longer be rolled back completely. A part that an
    // interrupted run already committed is skipped: its code runs only while Todo() is true.
    void CommitPart(bool &ASafe);
    bool Todo() const { return m_part >= m_resumePart; }
    void KeepBackup(int AFromVer, bool AResuming);
    // The test hook of UpgradeStopPoint: ends the process at the named point.
    void StopPoint(int AVer, int APoint) const;

    // Helpers shared by the steps; all run in the change transaction.
    qint64 GetObjId(const QString &ATable);
    qint64 GetFldId(const QString &ATable, const QString &AField);
    qint64 GetCodeId(const QString &ATable, const QString &ASId);
    qint64 AddObj(const QString &ATable, const QString &AName, const QString &AName2, bool ARef, bool ASys,
                  bool AMeta, bool AHasTmpl, const QString &ATmpl);
    qint64 AddFld(const QString &ATable, const QString &AField, const QString &AName, qint64 AObjId, bool ANotNull,
                  int AFldType, bool ADef0, bool ASys, int ALen, bool AAcc, bool AHidden);
    qint64 AddFldRow(const QString &AField, const QString &AName, qint64 AObjId, bool ANotNull, int AFldType,
                     bool ADef0, bool ASys, int ALen, bool AAcc, bool AHidden);
    qint64 AddDep(qint64 AParentObjId, qint64 AFldId, int ARule, const QString &AName);
    void AddFK(const QString &AChild, const QString &AField, const QString &AParent, const QString &ADeleteRule,
               const QString &AUpdateRule = QStringLiteral("CASCADE"));
    void AddObjValue(qint64 AObjId, qint64 AFldId);
    void AddCodeTable(const QString &ATable, const QString &AName, const QString &AName2);
    void InsTblIt(const QList<qint64> &APath, qint64 ATblId, int ALft, int APos, int AWidth, const QString &ACapt,
                  qint64 ARows1, qint64 ARows2);
    void InsTblItFlat(const Variant &AFldId, qint64 ATblId, int ALft, int ARgt, const Variant &AWidth,
                      const Variant &APos, const QString &ACapt);
    void InsCtrl(const Variant &AFldId, int ACtrlType, qint64 ACrdId, int ALft, const Variant &ACLeft,
                 const Variant &ACTop, const Variant &ACHeight, const Variant &ACWidth, const Variant &ALLeft,
                 const Variant &ALTop, const Variant &ALHeight, const Variant &ALWidth, const QString &ACapt,
                 bool AROAdd, bool AROEdt, const QString &ASId, bool AMand, qint64 ARows);
    // A control of a field on a row of a card: a check box, or an editor with its label on the left.
    void InsFldCtrl(qint64 AFldId, int ACtrlType, qint64 ACrdId, int ALft, int ATop, qint64 ARows,
                    bool AReadOnly = false);
    void DelTblIt(qint64 ATblId, qint64 AFldId, int ALft, qint64 ARows);
    void DelCtrl(qint64 ACrdId, qint64 AFldId, int ALft, qint64 ARows);
    void DropFld(const QString &ATable, const QString &AField);
    void AddCtrlType(const QString &ASId, const QString &AName);
    void AddFrmlFunc(const QString &ASId, const QString &AName);
    void AddTriType(const QString &ASId, const QString &AName);
    // A statement of its own on the change transaction: data definition and PSQL go to the server unchanged.
    void ExecDDL(const QString &ASQL);
    Variant SelectOne(const QString &ASQL, const QList<std::pair<QString, Variant>> &AParams = {});

    TDB &m_db;
    int m_ver = 0;         // the running step
    int m_part = 0;        // parts of the running step done so far
    int m_resumePart = 0;  // parts of the running step that an interrupted run committed
    int m_lastVer = 0;     // the last step this Update runs
    std::pair<int, int> m_stopAt{0, -1};
    std::unique_ptr<FbStatement> m_sel;
    std::unique_ptr<FbStatement> m_ddl;
};

// Makes TDB::Connect raise older databases to the current version with TUpdateDB. Called by the client at start
// and by the administrator's tool.
void InstallCatalogUpgrade(TDB &db);
